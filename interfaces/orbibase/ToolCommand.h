#pragma once
// Stand-in for the host's tool-bar command: a name, the URL of its QML panel,
// four icon URLs and the checks and execute operation a tool overrides.

#include <QObject>
#include <QString>

namespace orbiquick {

// Tool-bar groups and kinds of the host; the plug-ins pass fixed values.
enum ToolCommandGroupType : int {
    LEFT_TOOLBAR_MAIN = 0,
    LEFT_TOOLBAR_OTHER = 1,
    LEFT_TOOLBAR_PAINT = 2,
};
enum ToolCommandType : int {
    HOLLOW = 13,
    COLOR = 14,
    SEAM_PAINTING = 15,
    SUPPORT_PAINTING = 16,
    ADAPTIVE_LAYER = 18,
    RELIEF = 19,
};

} // namespace orbiquick

class ToolCommand : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(QString source READ source NOTIFY sourceChanged)
    Q_PROPERTY(QString disabledIcon READ disabledIcon NOTIFY iconChanged)
    Q_PROPERTY(QString enabledIcon READ enabledIcon NOTIFY iconChanged)
    Q_PROPERTY(QString hoveredIcon READ hoveredIcon NOTIFY iconChanged)
    Q_PROPERTY(QString pressedIcon READ pressedIcon NOTIFY iconChanged)
public:
    explicit ToolCommand(QObject* parent = nullptr);
    ~ToolCommand() override;

    // The host's ordering key of the tool in its group.
    int orderindex = 0;

    QString name() const { return m_name; }
    QString source() const { return m_source; }
    QString disabledIcon() const { return m_disabledIcon; }
    QString enabledIcon() const { return m_enabledIcon; }
    QString hoveredIcon() const { return m_hoveredIcon; }
    QString pressedIcon() const { return m_pressedIcon; }

    void setName(const QString& name);
    void setSource(const QString& source);
    void setDisabledIcon(const QString& icon);
    void setEnabledIcon(const QString& icon);
    void setHoveredIcon(const QString& icon);
    void setPressedIcon(const QString& icon);

    Q_INVOKABLE virtual bool checkSelect();
    Q_INVOKABLE virtual bool outofPlatform();
    Q_INVOKABLE virtual bool isSelectModel();
    virtual void onExecute();
    virtual bool enableImpl();

signals:
    void nameChanged();
    void sourceChanged();
    void iconChanged();

private:
    QString m_name;
    QString m_source;
    QString m_disabledIcon;
    QString m_enabledIcon;
    QString m_hoveredIcon;
    QString m_pressedIcon;
};
