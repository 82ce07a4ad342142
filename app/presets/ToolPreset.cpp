/*
 * Keeps a preset's names and parameter stack, turns them into XML and back, and builds the preset
 * object for a tool type. Writing emits the names and then the params block, whose content a
 * subclass supplies through serializeParams; reading hands each block to readNames or to the
 * subclass. The flag m_readEnded is shared by read and readKeys, so an end found deep in a block
 * also stops the outer loop. paramsEqual compares two presets through the text they write.
 */
#include "ToolPreset.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "BlackWhiteToolPreset.h"
#include "Environment.h"
#include "QLMVParams.h"
#include "ToolPresets.h"

ToolPreset::ToolPreset(ToolWidgetType type, const QString& rootTag, QObject* parent)
    : QObject(parent), m_type(type), m_rootTag(rootTag), m_params(new QLMVParams(4)) {
    m_params->setGradFiltersEnabled(false);
    m_params->params[1].bGroupFinishing = false;
    m_params->params[2].bGroupFinishing = false;
}

// Defined here because unique_ptr needs the complete QLMVParams to delete it, and the header only
// declares that class.
ToolPreset::~ToolPreset() = default;

QString ToolPreset::name(const QString& lang) const {
    const auto user = m_names.constFind(QStringLiteral("user"));
    if (user != m_names.cend()) return user->trimmed();
    const QString language = lang.isNull() ? Environment::languageIsoCode() : lang;
    for (const QString& key : {language, QStringLiteral("en")}) {
        const auto it = m_names.constFind(key);
        if (it != m_names.cend()) return it->trimmed();
    }
    // QMap is sorted by key, so with only "fr" and "de" present this gives the "de" name.
    return m_names.isEmpty() ? QString() : m_names.first().trimmed();
}

void ToolPreset::setName(const QString& name, const QString& lang) {
    // An existing "user" entry still wins in name() after a name is set for another language.
    m_names.insert(lang.isNull() ? Environment::languageIsoCode() : lang, name);
}

void ToolPreset::copyValues(const QSharedPointer<ToolPreset>& other) {
    m_names = other->m_names;
    copyParams(other);
}

void ToolPreset::copyParams(const QSharedPointer<ToolPreset>& other) {
    m_params->CopyParams(other->m_params.get());
}

LMVParams* ToolPreset::params(int layer) {
    return &m_params->params[layer];
}

const LMVParams* ToolPreset::params(int layer) const {
    return &m_params->params[layer];
}

bool ToolPreset::paramsEqual(const QLMVParams* stack) const {
    QSharedPointer<ToolPreset> other = create(m_type);
    if (!other) return false;
    // With equal names on both sides, a difference in the text can come only from the params
    // block.
    other->m_names = m_names;
    other->m_params->CopyParams(stack);
    return toText() == other->toText();
}

QString ToolPreset::toText() const {
    QString text;
    QXmlStreamWriter writer(&text);
    write(writer);
    return text;
}

void ToolPreset::write(QXmlStreamWriter& writer) const {
    writer.writeStartElement(m_rootTag);
    writer.writeStartElement(QStringLiteral("names"));
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it) {
        writer.writeStartElement(QStringLiteral("name"));
        writer.writeAttribute(QStringLiteral("lang"), it.key());
        writer.writeCharacters(it.value());
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeStartElement(QStringLiteral("params"));
    serializeParams(writer);
    writer.writeEndElement();
    writer.writeEndElement();
}

void ToolPreset::read(QXmlStreamReader& reader) {
    // Every element that is not a block is entered, so the root is read whatever its name.
    m_readEnded = false;
    while (!m_readEnded && reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("names"))
            readNames(reader);
        else if (reader.name() == QLatin1String("params"))
            deserializeParams(reader);
    }
}

void ToolPreset::readKeys(QXmlStreamReader& reader, const std::function<bool()>& take) {
    bool entered = false;
    while (!m_readEnded) {
        if (!reader.readNextStartElement()) {
            // If take refuses an element x, its child is offered next, and the end tag of x then
            // arrives here with entered set and stops the whole reading. With no refused element,
            // the end tag is that of the block itself and read() goes on.
            if (entered) m_readEnded = true;
            return;
        }
        if (!take()) entered = true;
    }
}

void ToolPreset::readNames(QXmlStreamReader& reader) {
    while (reader.readNextStartElement()) {
        if (reader.name() != QLatin1String("name")) {
            reader.skipCurrentElement();
            continue;
        }
        // Copied before the insert, because readElementText moves the reader on and the two
        // arguments may be evaluated in either order.
        const QXmlStreamAttributes attributes = reader.attributes();
        if (!attributes.hasAttribute(QStringLiteral("lang")))
            return;  // not consumed: the names block and the reading end at its end tag
        m_names.insert(attributes.value(QStringLiteral("lang")).toString(),
                       reader.readElementText());
    }
}

QSharedPointer<ToolPreset> ToolPreset::create(ToolWidgetType type) {
    ToolPreset* preset = nullptr;
    switch (type) {
        case ToolWidgetType::Makeup:
            preset = new MakeupToolPreset(nullptr);
            break;
        case ToolWidgetType::SelectiveColor:
            preset = new SelectiveColorToolPreset(nullptr);
            break;
        case ToolWidgetType::BlackWhite:
            preset = new BlackWhiteToolPreset(nullptr);
            break;
        case ToolWidgetType::GraduatedFilter:
            preset = new GraduatedFilterToolPreset(nullptr);
            break;
        case ToolWidgetType::FinishingTools:
            preset = new FinishingToolsToolPreset(nullptr);
            break;
    }
    if (!preset) return QSharedPointer<ToolPreset>();
    // No parent is given above, so the shared pointer is the sole owner.
    return QSharedPointer<ToolPreset>(preset, &QObject::deleteLater);
}
