// Base of the per-tool presets: a tool type, the root element of its documents, names by
// language and an owned four-layer parameter stack of which each tool writes its own keys.
#ifndef KESTRUM_TOOLPRESET_H
#define KESTRUM_TOOLPRESET_H

#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <functional>
#include <memory>

#include "ToolWidgetType.h"

class QLMVParams;
class QXmlStreamReader;
class QXmlStreamWriter;
struct LMVParams;

class ToolPreset : public QObject {
    Q_OBJECT
public:
    ToolPreset(ToolWidgetType type, const QString& rootTag, QObject* parent = nullptr);
    ~ToolPreset() override;

    ToolWidgetType toolType() const { return m_type; }
    QString rootTag() const { return m_rootTag; }

    // "user" first, then the language (null: the interface language), "en", the first entry;
    // trimmed.
    QString name(const QString& lang = QString()) const;
    void setName(const QString& name, const QString& lang = QString());
    QMap<QString, QString>& getNames() { return m_names; }

    // Names and a copy of the stack; the stack only.
    void copyValues(const QSharedPointer<ToolPreset>& other);
    void copyParams(const QSharedPointer<ToolPreset>& other);

    QLMVParams* paramsStack() { return m_params.get(); }
    const QLMVParams* paramsStack() const { return m_params.get(); }
    LMVParams* params(int layer);
    const LMVParams* params(int layer) const;

    // Whether `stack` holds this preset's values, as far as the tool writes them.
    virtual bool paramsEqual(const QLMVParams* stack) const;
    virtual void serializeParams(QXmlStreamWriter& writer) const = 0;
    virtual void deserializeParams(QXmlStreamReader& reader) = 0;

    // The root element with "names" and "params"; no document start.
    void write(QXmlStreamWriter& writer) const;
    void read(QXmlStreamReader& reader);

    // The preset of a tool type, deleted from the event loop after its last release; null for
    // a tool without tool presets here.
    static QSharedPointer<ToolPreset> create(ToolWidgetType type);

protected:
    // Offers each start element of a block to `take`, which consumes what it knows. An element
    // nobody takes is entered and its children are offered in its place; the end tag met there
    // ends the reading of the whole document.
    void readKeys(QXmlStreamReader& reader, const std::function<bool()>& take);
    bool readEnded() const { return m_readEnded; }

private:
    void readNames(QXmlStreamReader& reader);
    QString toText() const;

    ToolWidgetType m_type;
    QString m_rootTag;
    QMap<QString, QString> m_names;
    std::unique_ptr<QLMVParams> m_params;
    bool m_readEnded = false;
};

#endif
