// What every parameter panel of the window's registry writes back of a stack it has read, and
// the values its sliders restore on a double click, against golden text (one file a panel under
// tests/data/golden/panels/, in this program's product line and in the other one). A change to
// a panel's fill, read or slider defaults shows there field by field; LMV_UPDATE_GOLDEN=1
// rewrites the files.
#include <QCoreApplication>
#include <QSettings>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Environment.h"
#include "LMVParamFields.h"
#include "LMVParamTable.h"
#include "PanelRegistry.h"
#include "QLMVParams.h"
#include "SliderWrapper.h"
#include "golden_layers.h"
#include "panel_support.h"

namespace {

// The values a case gives the fields: small (0 to 3, fractions in quarters with an eighth),
// middle (11 to 60, fractions of three decimals with a 5 last, which rounds either way) and
// negative (the middle ones below zero). Switches are all on or all off.
enum class Values { Small, Middle, Negative };

int wholeNumber(Values values, int i) {
    switch (values) {
        case Values::Small:
            return i % 4;
        case Values::Middle:
            return 11 + (i * 7) % 50;
        case Values::Negative:
            return -(11 + (i * 7) % 50);
    }
    return 0;
}

float fraction(Values values, int i) {
    switch (values) {
        case Values::Small:
            return 0.125f + 0.25f * float(i % 4);
        case Values::Middle:
            return float(105 + (i * 37) % 900) / 1000.0f;
        case Values::Negative:
            return -float(105 + (i * 37) % 900) / 1000.0f;
    }
    return 0;
}

// Every field of the layer after the pattern; `salt` tells the layers of a stack apart.
void fillLayer(LMVParams& p, Values values, bool on, int salt) {
    std::memset(&p, 0, sizeof p);
    int i = salt;
    const int set = int(values);
    auto B = [&](bool& field) { field = on; };
    auto I = [&](int32_t& field) { field = wholeNumber(values, i); };
    auto F = [&](float& field) { field = fraction(values, i); };
    auto U = [&](uint32_t& field) { field = 0xFF000000u | uint32_t(i * 0x010305 + set * 0x40); };
    auto G = [&](LMV_GUID& field) {
        for (int k = 0; k < 16; ++k) field.bytes[k] = uint8_t(i + set * 16 + k);
    };
    auto R = [&](LMVP_SELECTIVECOLOR(&ranges)[LMV_SELECTIVE_COLOR_RANGES]) {
        for (int r = 0; r < LMV_SELECTIVE_COLOR_RANGES; ++r)
            ranges[r] =
                LMVP_SELECTIVECOLOR{wholeNumber(values, i + r),     wholeNumber(values, i + r + 1),
                                    wholeNumber(values, i + r + 2), wholeNumber(values, i + r + 3),
                                    wholeNumber(values, i + r + 4), wholeNumber(values, i + r + 5),
                                    wholeNumber(values, i + r + 6)};
    };
#define LMV_PATTERN(type, name, ...) \
    type(p.name);                    \
    ++i;
    LMV_PARAM_FIELDS(LMV_PATTERN)
#undef LMV_PATTERN
}

void fillMask(LMVMask& m, Values values, bool on, int salt) {
    int i = salt;
    m.type = on ? 1 + salt % 2 : 0;
    for (float* field : {&m.centerX, &m.centerY, &m.width, &m.height, &m.radius, &m.feather,
                         &m.angle, &m.transparency})
        *field = fraction(values, i++);
    m.invert = on;
}

void fillStack(QLMVParams& stack, Values values, bool on) {
    for (int k = 0; k < stack.count(); ++k) {
        fillLayer(stack.params[k], values, on, 1000 * k);
        fillMask(stack.masks[k], values, on, 100 * k + 7);
    }
    stack.setGradFiltersEnabled(on);
}

std::string text(bool value) {
    return value ? "true" : "false";
}
std::string text(int32_t value) {
    return std::to_string(value);
}
std::string text(uint32_t value) {
    char cell[16];
    std::snprintf(cell, sizeof cell, "0x%08x", value);
    return cell;
}
std::string text(float value) {
    char cell[32];
    std::snprintf(cell, sizeof cell, "%.9g", double(value));
    return cell;
}
std::string text(const LMV_GUID& guid) {
    std::string out;
    char cell[4];
    for (uint8_t byte : guid.bytes) {
        std::snprintf(cell, sizeof cell, "%02x", byte);
        out += cell;
    }
    return out;
}
std::string text(const LMVP_SELECTIVECOLOR (&ranges)[LMV_SELECTIVE_COLOR_RANGES]) {
    std::string out;
    for (const LMVP_SELECTIVECOLOR& r : ranges) {
        const int32_t* values = &r.r;
        for (size_t k = 0; k < sizeof r / sizeof(int32_t); ++k)
            out += (out.empty() ? "" : " ") + std::to_string(values[k]);
        out += " |";
    }
    return out;
}

// The fields of `got` that differ from `before`, one line each.
std::string layerChanges(int k, const LMVParams& before, const LMVParams& got) {
    std::string out;
#define LMV_CHANGE(type, name, ...)             \
    if (!lmvfield::same(before.name, got.name)) \
        out += "layer " + std::to_string(k) + ": " #name " = " + text(got.name) + '\n';
    LMV_PARAM_FIELDS(LMV_CHANGE)
#undef LMV_CHANGE
    return out;
}

std::string maskChanges(int k, const LMVMask& before, const LMVMask& got) {
    std::string out;
    auto line = [&](const char* name, const std::string& value) {
        out += "mask " + std::to_string(k) + ": " + name + " = " + value + '\n';
    };
    if (before.type != got.type) line("type", text(got.type));
    const std::pair<const char*, float LMVMask::*> fields[] = {
        {"centerX", &LMVMask::centerX}, {"centerY", &LMVMask::centerY},
        {"width", &LMVMask::width},     {"height", &LMVMask::height},
        {"radius", &LMVMask::radius},   {"feather", &LMVMask::feather},
        {"angle", &LMVMask::angle},     {"transparency", &LMVMask::transparency}};
    for (const auto& [name, field] : fields)
        if (std::memcmp(&(before.*field), &(got.*field), sizeof(float)) != 0)
            line(name, text(got.*field));
    if (before.invert != got.invert) line("invert", text(got.invert));
    return out;
}

struct Case {
    const char* name;
    Values read;
    bool readOn;
    Values target;
    bool targetOn;
};

// Each case reads one stack and fills another whose every field differs from it, so every
// field the panel writes shows, whatever it writes.
constexpr Case kCases[] = {
    {"switches on, small values", Values::Small, true, Values::Middle, false},
    {"switches on, middle values", Values::Middle, true, Values::Negative, false},
    {"switches on, negative values", Values::Negative, true, Values::Small, false},
    {"switches off, middle values", Values::Middle, false, Values::Small, true},
};

std::string roundTrips(ParameterPanel& panel) {
    std::string out;
    for (const Case& c : kCases) {
        out += std::string("== read ") + c.name + '\n';
        QLMVParams read(4), filled(4), target(4);
        fillStack(read, c.read, c.readOn);
        fillStack(target, c.target, c.targetOn);
        filled.CopyParams(&target);
        filled.setGradFiltersEnabled(target.gradFiltersEnabled());
        panel.readParams(&read);
        panel.fillParams(&filled);
        for (int k = 0; k < 4; ++k) {
            out += layerChanges(k, target.params[k], filled.params[k]);
            out += maskChanges(k, target.masks[k], filled.masks[k]);
        }
        if (filled.gradFiltersEnabled() != target.gradFiltersEnabled())
            out += "graduated filters = " + text(filled.gradFiltersEnabled()) + '\n';
    }
    return out;
}

std::string sliderDefaults(ParameterPanel& panel) {
    std::vector<std::string> lines;
    for (SliderWrapper* slider : panel.findChildren<SliderWrapper*>()) {
        const QVariant value = slider->defaultValue();
        lines.push_back(slider->objectName().toStdString() + " = " +
                        (value.isValid() ? value.toString().toStdString() : "none"));
    }
    std::sort(lines.begin(), lines.end());
    std::string out = "== slider defaults\n";
    for (const std::string& line : lines) out += line + '\n';
    return out;
}

void expectPanelsAsGolden(const char* productId, const std::string& suffix) {
    Environment::setProductId(productId);
    for (const PanelEntry& entry : panelRegistry()) {
        SCOPED_TRACE(entry.name);
        std::unique_ptr<ParameterPanel> panel(entry.make(nullptr, nullptr, nullptr));
        const std::string got = roundTrips(*panel) + sliderDefaults(*panel);
        expectGoldenText(LMV_TEST_DATA_DIR "/golden/panels", entry.name + suffix + ".txt", got);
    }
    Environment::setProductId(nullptr);
}

}  // namespace

TEST(PanelRoundTrips, EveryPanelWritesBackWhatItReadAsGolden) {
    expectPanelsAsGolden(nullptr, "");
}

TEST(PanelRoundTrips, EveryPanelOfTheOtherProductLineWritesBackWhatItReadAsGolden) {
    expectPanelsAsGolden("Sorvel Photo 2", "_other_line");
}
