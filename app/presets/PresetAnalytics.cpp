#include "PresetAnalytics.h"

#include <algorithm>
#include <vector>

#include "LMVParamTable.h"
#include "ParamFunctions.h"
#include "QLMVParams.h"

namespace {

class EventText {
public:
    void item(const std::string& text) { m_text += text + '|'; }
    void integer(int64_t value) { item(std::to_string(value)); }
    // "off" unless the switch, the value and the group are all on; else the value's bucket
    // under the value's limit.
    void bucket(bool on, float value, bool group, float max) {
        item(getBucketFromValue(value, on && group, max));
    }
    void guid(const LMV_GUID& guid, bool on) { item(on ? stringFromGuid(guid) : "off"); }
    void onOff(bool on) { item(on ? "on" : "off"); }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

// The items of the event text that come from a field, by the event column of the field list.
struct FieldItem {
    int place;
    void (*write)(EventText&, const LMVParams&);
};

#define EV_WRITE_NONE(name, ...) nullptr
#define EV_WRITE_EB(name, sw, gate)                                        \
    [](EventText& t, const LMVParams& p) {                                 \
        t.bucket(p.sw, p.name, LMV_GROUP_ON_##gate(p), LMVParamMax::name); \
    }
#define EV_WRITE_EN(name, ...) [](EventText& t, const LMVParams& p) { t.integer(p.name); }
#define EV_WRITE_EN1(name, sw) \
    [](EventText& t, const LMVParams& p) { t.integer(p.sw ? int64_t(p.name) + 1 : 0); }
#define EV_WRITE_EG(name, sw, gate) \
    [](EventText& t, const LMVParams& p) { t.guid(p.name, p.sw&& LMV_GROUP_ON_##gate(p)); }
#define EV_ITEM_(name, form, place, ...) FieldItem{place, EV_WRITE_##form(name, __VA_ARGS__)},
#define EV_ITEM(name, ...) EV_ITEM_(name, __VA_ARGS__)
#define EV__ NONE, -1, 0
#define EV_EB(place, sw, gate) EB, place, sw, gate
#define EV_EN(place) EN, place, 0
#define EV_EN1(place, sw) EN1, place, sw
#define EV_EG(place, sw, gate) EG, place, sw, gate
#define EV_OF(type, name, run, xml, row, dflt, max, scale, group, compare, runDefault, v2, event) \
    EV_ITEM(name, EV_##event)

// The field items by place; the places between them hold the items written by hand.
const std::vector<FieldItem>& fieldItems() {
    static const std::vector<FieldItem> byPlace = [] {
        std::vector<FieldItem> all = {LMV_PARAM_FIELDS(EV_OF)};
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [](const FieldItem& item) { return item.place < 0; }),
                  all.end());
        std::sort(all.begin(), all.end(),
                  [](const FieldItem& a, const FieldItem& b) { return a.place < b.place; });
        return all;
    }();
    return byPlace;
}

#undef EV_OF
#undef EV_EG
#undef EV_EN1
#undef EV_EN
#undef EV_EB
#undef EV__
#undef EV_ITEM
#undef EV_ITEM_
#undef EV_WRITE_EG
#undef EV_WRITE_EN1
#undef EV_WRITE_EN
#undef EV_WRITE_EB
#undef EV_WRITE_NONE

}  // namespace

std::string getEventStringForParams(const SharedPreset& preset, bool flag) {
    if (!preset) return std::string();
    const QLMVParams* stack = preset->paramsStack();
    const LMVParams& p = stack->params[0];
    EventText t;
    // The items that no field gives, at their places.
    const auto byHand = [&](int place) {
        switch (place) {
            case 0:
                t.item("file");
                break;
            case 1:
                t.integer(preset->group.isNull() ? 0 : preset->uid != 0 ? preset->uid : 1);
                break;
            case 5:
                // The layer carries no noise-sensitivity index, so the item always reads as none.
                t.item("off");
                break;
            case 13:
                t.item(p.redeye > 0 && p.bGroupEyes ? "100" : "off");
                break;
            case 45:
                t.onOff(flag);
                break;
            case 46:
                t.onOff(stack->finishingToolsEnabled());
                break;
            case 47:
                t.onOff(stack->gradFiltersEnabled());
                break;
        }
    };
    int place = 0;
    for (const FieldItem& item : fieldItems()) {
        for (; place < item.place; ++place) byHand(place);
        item.write(t, p);
        ++place;
    }
    for (; place <= 47; ++place) byHand(place);
    return t.text();
}
