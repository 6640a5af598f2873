/*
 * Puts the relief tool's settings within reach of QML. A value written by the panel goes down
 * through a setter to the mode, and the mode's change signals come back up through links that
 * execute() makes. Until execute() has run there is no mode: the getters then return neutral
 * values and the setters do nothing. The three lists do not depend on the mode; each is built when
 * first read and kept until the command is destroyed.
 */
#pragma once
// The relief tool's tool-bar entry and the object its panel binds to: every
// property is read from and written to the relief operate mode, made on the
// first execute; it also owns the panel's type, shape and font lists.

#include "embossa/ReliefOperateMode.h"
#include "hubcore/UIVisualTracer.h"
#include "orbibase/ToolCommand.h"

#include <QAbstractItemModel>
#include <QPoint>
#include <QPointer>
#include <QStringList>

class QStandardItemModel;

// ToolCommand has to stay the first base, since moc expects the QObject side there; Q_INTERFACES
// lets qobject_cast find the tracer side. The list properties can be CONSTANT because their
// pointers do not change once handed out.
class ReliefCommand : public ToolCommand, public halverin_kernel::UIVisualTracer {
    Q_OBJECT
    Q_INTERFACES(halverin_kernel::UIVisualTracer)
    Q_PROPERTY(QAbstractItemModel* typeModel READ typeModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel* shapeModel READ shapeModel CONSTANT)
    Q_PROPERTY(QAbstractItemModel* fontModel READ fontModel CONSTANT)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(QString shape READ shape WRITE setShape NOTIFY shapeChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(int fontSize READ fontSize WRITE setFontSize NOTIFY fontSizeChanged)
    Q_PROPERTY(int wordSpace READ wordSpace WRITE setWordSpace NOTIFY wordSpaceChanged)
    Q_PROPERTY(int lineSpace READ lineSpace WRITE setLineSpace NOTIFY lineSpaceChanged)
    Q_PROPERTY(float height READ height WRITE setHeight NOTIFY heightChanged)
    Q_PROPERTY(float distance READ distance WRITE setDistance NOTIFY distanceChanged)
    Q_PROPERTY(int embossType READ embossType WRITE setEmbossType NOTIFY embossTypeChanged)
    Q_PROPERTY(int reliefModelType READ reliefModelType WRITE setReliefModelType NOTIFY
                   reliefModelTypeChanged)
    Q_PROPERTY(bool bold READ bold WRITE setBold NOTIFY boldChanged)
    Q_PROPERTY(bool italic READ italic WRITE setItalic NOTIFY italicChanged)
    Q_PROPERTY(QPoint pos READ pos NOTIFY posChanged)
    Q_PROPERTY(bool needIndicate READ needIndicate NOTIFY needIndicateChanged)
    Q_PROPERTY(bool hoverOnModel READ hoverOnModel NOTIFY hoverOnModelChanged)
    Q_PROPERTY(bool canEmboss READ canEmboss NOTIFY canEmbossChanged)
    Q_PROPERTY(bool distanceEnabled READ distanceEnabled NOTIFY distanceEnabledChanged)
public:
    ReliefCommand();
    // Deletes the lists at once but leaves the mode to the event loop.
    ~ReliefCommand() override;

    void onThemeChanged(halverin_kernel::ThemeCategory category) override;
    void onLanguageChanged(halverin_kernel::MultiLanguage language) override;

    QAbstractItemModel* typeModel();
    QAbstractItemModel* shapeModel();
    QAbstractItemModel* fontModel();

    // Type and shape travel as names here and as table indexes in the mode.
    QString type() const;
    void setType(const QString& type);
    QString shape() const;
    void setShape(const QString& shape);
    QString text() const;
    void setText(const QString& text);
    QString font() const;
    void setFont(const QString& font);
    int fontSize() const;
    void setFontSize(int size);
    int wordSpace() const;
    void setWordSpace(int space);
    int lineSpace() const;
    void setLineSpace(int space);
    float height() const;
    void setHeight(float height);
    float distance() const;
    void setDistance(float distance);
    int embossType() const;
    void setEmbossType(int type);
    int reliefModelType() const;
    void setReliefModelType(int type);
    bool bold() const;
    void setBold(bool bold);
    bool italic() const;
    void setItalic(bool italic);
    QPoint pos() const;
    bool needIndicate() const;
    bool hoverOnModel() const;
    bool canEmboss() const;
    bool distanceEnabled() const;

    // Makes the relief mode the scene's current one; call it before setting properties, which have
    // no effect earlier.
    Q_INVOKABLE void execute();
    // QML calls this by its exact name, so a rename must reach the panel too.
    Q_INVOKABLE QStringList fliterFontFamilies(QStringList fontFamilies);

    // Null before the first execute(); the command keeps ownership.
    ReliefOperateMode* operateMode() const { return m_mode.data(); }

signals:
    void typeChanged();
    void shapeChanged();
    void textChanged();
    void fontChanged();
    void fontSizeChanged();
    void wordSpaceChanged();
    void lineSpaceChanged();
    void heightChanged();
    void distanceChanged();
    void embossTypeChanged();
    void reliefModelTypeChanged();
    void boldChanged();
    void italicChanged();
    void posChanged();
    void needIndicateChanged();
    void hoverOnModelChanged();
    void canEmbossChanged();
    void distanceEnabledChanged();
    // Belongs to no property, so no binding updates through it; a listener has to connect to it
    // directly.
    void fontConfigChanged();

private:
    const halverin_kernel::FontConfig& config() const;

    // Null until the matching getter is first called.
    QStandardItemModel* m_typeModel = nullptr;
    QStandardItemModel* m_fontModel = nullptr;
    QStandardItemModel* m_shapeModel = nullptr;
    // A QPointer, so it turns null by itself if the mode is deleted elsewhere; test it before each
    // use.
    QPointer<ReliefOperateMode> m_mode;
};
