// The relief tool's command.
#include "embossa/ReliefCommand.h"

#include "common/ToolFrame.h"
#include "embossa/FontCatalogue.h"
#include "hubcore/Scene.h"

#include <QCoreApplication>
#include <QStandardItemModel>

#include <array>

namespace {
// The panel's lists find their entries by the role name "name", which the font list uses too.
constexpr int nameRole = Qt::UserRole + 1;

// The position in each table is the number handed to the mode, so reordering the names changes
// what they select.
const std::array<const char*, 2> reliefTypeNames{"text", "shape"};
const std::array<const char*, 3> shapeNames{"rectangle", "circle", "triangle"};

// The name of `index`, or of index 0 when the table lacks it.
template <std::size_t N>
QString nameOf(const std::array<const char*, N>& table, int index) {
    // The sign is tested before the cast, since -1 would turn into a huge unsigned number. Index 5
    // of the three shapes gives "rectangle".
    return QString::fromLatin1(index >= 0 && std::size_t(index) < N ? table[std::size_t(index)]
                                                                    : table[0]);
}

// The index of `name` (exact match), -1 when the table lacks it.
template <std::size_t N>
int indexOf(const std::array<const char*, N>& table, const QString& name) {
    for (std::size_t i = 0; i < N; ++i)
        if (name == QLatin1String(table[i]))
            return int(i);
    return -1;
}

// Makes a one-column model with a row for each name, in the order given. It has no parent, so the
// caller must delete it.
QStandardItemModel* namesModel(const QStringList& names) {
    auto* model = new QStandardItemModel();
    model->setItemRoleNames({{nameRole, "name"}});
    QList<QStandardItem*> rows;
    for (const QString& name : names) {
        auto* item = new QStandardItem();
        item->setData(name, nameRole);
        rows.append(item);
    }
    model->appendColumn(rows);
    return model;
}

// What the getters show while there is no mode: the defaults of FontConfig, such as an empty text,
// font size 1 and height 50.
const halverin_kernel::FontConfig& neutralConfig() {
    static const halverin_kernel::FontConfig config;
    return config;
}
} // namespace

ReliefCommand::ReliefCommand() : ToolCommand(nullptr) {
    setSource(QStringLiteral("qrc:/relief/info.qml"));
    orderindex = 4;
}

ReliefCommand::~ReliefCommand() {
    if (m_mode) {
        // The pointer is cleared first, so this command no longer reaches the mode, which lives on
        // until the event loop deletes it.
        ReliefOperateMode* mode = m_mode.data();
        m_mode.clear();
        mode->deleteLater();
    }
    // The lists were made without a parent and are deleted here; one that was never asked for is
    // still null, which delete accepts.
    delete m_typeModel;
    delete m_fontModel;
    delete m_shapeModel;
}

void ReliefCommand::onThemeChanged(halverin_kernel::ThemeCategory category) {
    PluginFrame::applyThemeIconSet(this, PluginFrame::reliefDarkIcons,
                                   PluginFrame::reliefLightIcons, category);
}

void ReliefCommand::onLanguageChanged(halverin_kernel::MultiLanguage) {
    // Both strings are the key of the translation; changing either one loses the translated name.
    setName(QCoreApplication::translate("ReliefPlugin", "Emboss"));
}

// Offers "text" alone, although setType() accepts "shape" as well.
QAbstractItemModel* ReliefCommand::typeModel() {
    if (m_typeModel == nullptr)
        m_typeModel = namesModel({QString::fromLatin1(reliefTypeNames[0])});
    return m_typeModel;
}

QAbstractItemModel* ReliefCommand::shapeModel() {
    if (m_shapeModel == nullptr) {
        QStringList names;
        for (const char* name : shapeNames)
            names.append(QString::fromLatin1(name));
        m_shapeModel = namesModel(names);
    }
    return m_shapeModel;
}

// The first call may scan the font folders, if nothing has asked for the font table before; later
// calls return the same model.
QAbstractItemModel* ReliefCommand::fontModel() {
    if (m_fontModel == nullptr)
        m_fontModel = ReliefFonts::createFontModel(ReliefFonts::fontFiles());
    return m_fontModel;
}

// The getters of the font settings go through here, so they need no test of their own for a
// missing mode.
const halverin_kernel::FontConfig& ReliefCommand::config() const {
    return m_mode ? m_mode->fontConfig() : neutralConfig();
}

QString ReliefCommand::type() const {
    return nameOf(reliefTypeNames, m_mode ? m_mode->reliefType() : 0);
}

// Does nothing without a mode, for the current name or for a name the table lacks, so no signal is
// sent in these cases. "Text" with a capital is unknown, because the match is exact.
void ReliefCommand::setType(const QString& type) {
    if (!m_mode || type == this->type())
        return;
    const int index = indexOf(reliefTypeNames, type);
    if (index < 0)
        return;
    m_mode->setReliefType(index);
    emit typeChanged();
}

QString ReliefCommand::shape() const {
    return nameOf(shapeNames, m_mode ? m_mode->shapeType() : 0);
}

// Works as setType() does, with the shape table: "circle" reaches the mode as 1.
void ReliefCommand::setShape(const QString& shape) {
    if (!m_mode || shape == this->shape())
        return;
    const int index = indexOf(shapeNames, shape);
    if (index < 0)
        return;
    m_mode->setShapeType(index);
    emit shapeChanged();
}

QString ReliefCommand::text() const {
    return config().text;
}

void ReliefCommand::setText(const QString& text) {
    if (!m_mode || text == this->text())
        return;
    m_mode->setText(text);
    // Sent from here in addition to the mode's own textChanged, which execute() passes on, so a
    // listener must cope with hearing it twice.
    emit textChanged();
}

QString ReliefCommand::font() const {
    return config().font;
}

void ReliefCommand::setFont(const QString& font) {
    if (!m_mode || font == this->font())
        return;
    m_mode->setFont(font);
    // execute() links no fontChanged of the mode, so this is the one place that sends the signal;
    // changes made in the mode itself are reported through fontConfigChanged.
    emit fontChanged();
}

int ReliefCommand::fontSize() const {
    return config().fontSize;
}

// Sends no signal itself, unlike setText(): the panel hears of the new size through the mode's
// fontSizeChanged. The spacing, height and distance setters work in the same way.
void ReliefCommand::setFontSize(int size) {
    if (m_mode && size != fontSize())
        m_mode->setFontSize(size);
}

int ReliefCommand::wordSpace() const {
    return config().wordSpace;
}

void ReliefCommand::setWordSpace(int space) {
    if (m_mode && space != wordSpace())
        m_mode->setWordSpace(space);
}

int ReliefCommand::lineSpace() const {
    return config().lineSpace;
}

void ReliefCommand::setLineSpace(int space) {
    if (m_mode && space != lineSpace())
        m_mode->setLineSpace(space);
}

float ReliefCommand::height() const {
    return config().height;
}

void ReliefCommand::setHeight(float height) {
    // A NaN never equals the current value, so it is always passed on.
    if (m_mode && !(height == this->height()))
        m_mode->setHeight(height);
}

float ReliefCommand::distance() const {
    return config().distance;
}

void ReliefCommand::setDistance(float distance) {
    // Written as a negated equality for the same reason as in setHeight(): a NaN passes the test.
    if (m_mode && !(distance == this->distance()))
        m_mode->setDistance(distance);
}

int ReliefCommand::embossType() const {
    return config().embossType;
}

// Passes on even the current value, without the comparison the setters above make;
// setReliefModelType(), setBold() and setItalic() do likewise.
void ReliefCommand::setEmbossType(int type) {
    if (m_mode)
        m_mode->setEmbossType(type);
}

// -1 stands for no mode.
int ReliefCommand::reliefModelType() const {
    return m_mode ? m_mode->reliefModelType() : -1;
}

void ReliefCommand::setReliefModelType(int type) {
    if (m_mode)
        m_mode->setReliefModelType(type);
}

bool ReliefCommand::bold() const {
    return config().bold;
}

void ReliefCommand::setBold(bool bold) {
    if (m_mode)
        m_mode->setBold(bold);
}

bool ReliefCommand::italic() const {
    return config().italic;
}

void ReliefCommand::setItalic(bool italic) {
    if (m_mode)
        m_mode->setItalic(italic);
}

// The origin without a mode, so it can't be told from a real position (0, 0); needIndicate() is
// false in that case.
QPoint ReliefCommand::pos() const {
    return m_mode ? m_mode->indicatorPos() : QPoint();
}

bool ReliefCommand::needIndicate() const {
    return m_mode && m_mode->needIndicate();
}

bool ReliefCommand::hoverOnModel() const {
    return m_mode && m_mode->hoverOnModel();
}

bool ReliefCommand::canEmboss() const {
    return m_mode && m_mode->canEmboss();
}

bool ReliefCommand::distanceEnabled() const {
    return m_mode && m_mode->distanceEnabled();
}

// The mode is made once and used again on later calls. If it has been deleted elsewhere, the
// QPointer is null and a new one is made and linked afresh.
void ReliefCommand::execute() {
    if (!m_mode) {
        m_mode = new ReliefOperateMode();
        ReliefOperateMode* mode = m_mode.data();
        // Signals are linked to signals, so a change made inside the mode reaches the panel
        // without passing through a setter here. A new property of the mode needs its own link, or
        // its bindings go stale.
        connect(mode, &ReliefOperateMode::typeChanged, this, &ReliefCommand::typeChanged);
        connect(mode, &ReliefOperateMode::shapeChanged, this, &ReliefCommand::shapeChanged);
        connect(mode, &ReliefOperateMode::textChanged, this, &ReliefCommand::textChanged);
        connect(mode, &ReliefOperateMode::fontSizeChanged, this, &ReliefCommand::fontSizeChanged);
        connect(mode, &ReliefOperateMode::wordSpaceChanged, this, &ReliefCommand::wordSpaceChanged);
        connect(mode, &ReliefOperateMode::lineSpaceChanged, this, &ReliefCommand::lineSpaceChanged);
        connect(mode, &ReliefOperateMode::heightChanged, this, &ReliefCommand::heightChanged);
        connect(mode, &ReliefOperateMode::distanceChanged, this, &ReliefCommand::distanceChanged);
        connect(mode, &ReliefOperateMode::embossTypeChanged, this,
                &ReliefCommand::embossTypeChanged);
        connect(mode, &ReliefOperateMode::reliefModelTypeChanged, this,
                &ReliefCommand::reliefModelTypeChanged);
        connect(mode, &ReliefOperateMode::boldChanged, this, &ReliefCommand::boldChanged);
        connect(mode, &ReliefOperateMode::italicChanged, this, &ReliefCommand::italicChanged);
        connect(mode, &ReliefOperateMode::posChanged, this, &ReliefCommand::posChanged);
        connect(mode, &ReliefOperateMode::needIndicateChanged, this,
                &ReliefCommand::needIndicateChanged);
        connect(mode, &ReliefOperateMode::hoverOnModelChanged, this,
                &ReliefCommand::hoverOnModelChanged);
        connect(mode, &ReliefOperateMode::canEmbossChanged, this, &ReliefCommand::canEmbossChanged);
        connect(mode, &ReliefOperateMode::fontConfigChanged, this,
                &ReliefCommand::fontConfigChanged);
        connect(mode, &ReliefOperateMode::distanceEnabledChanged, this,
                &ReliefCommand::distanceEnabledChanged);
    }
    // Outside the block above, so each call makes the mode the current one again, not just the
    // first.
    halverin_kernel::setVisOperationMode(m_mode.data());
}

QStringList ReliefCommand::fliterFontFamilies(QStringList fontFamilies) {
    return ReliefFonts::filterFontFamilies(std::move(fontFamilies));
}
