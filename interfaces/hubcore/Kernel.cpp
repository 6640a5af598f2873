// The host's kernel object and its global state.
#include "hubcore/Kernel.h"

#include "hubcore/CallLog.h"

#include <QVector4D>

#include <map>
#include <memory>

namespace halverin_kernel {

namespace {
std::vector<trimesh::vec> defaultFilamentColors() {
    return {trimesh::vec(1.0f, 1.0f, 1.0f), trimesh::vec(0.0f, 0.0f, 0.0f)};
}

// The map holds plain pointers it never deletes, while the vector owns its objects.
struct QmlHost {
    std::map<QString, QObject*> context;
    std::vector<std::unique_ptr<QObject>> components;
    QString machineName = QStringLiteral("Default Printer");
};

QmlHost& qmlHost() {
    static QmlHost host;
    return host;
}

std::vector<trimesh::vec>& filamentColors() {
    static std::vector<trimesh::vec> colors = defaultFilamentColors();
    return colors;
}
} // namespace

// The call is logged before the push, so whatever the command's redo logs comes after this entry.
void ModelSpaceUndo::executeCommand(QUndoCommand* command) {
    logCall(QStringLiteral("executeCommand"));
    m_stack.push(command);
}

// Clearing the stack deletes its commands without undoing them. Published objects are forgotten,
// not deleted; components made from paths and the call log stay as they are.
void Kernel::reset() {
    m_undo.undoStack()->clear();
    m_const = GlobalConst();
    filamentColors() = defaultFilamentColors();
    qmlHost().context.clear();
    qmlHost().machineName = QStringLiteral("Default Printer");
}

Kernel* getKernel() {
    static Kernel kernel;
    return &kernel;
}

// Returns a copy, so editing the result changes nothing until it is passed to setCurrentColors.
std::vector<trimesh::vec> currentColors() {
    logCall(QStringLiteral("currentColors"));
    return filamentColors();
}

void setCurrentColors(const std::vector<trimesh::vec>& colors) {
    filamentColors() = colors;
}

void updateWipeTowers() {
    logCall(QStringLiteral("updateWipeTowers"));
}

void registerContextObject(const QString& name, QObject* object) {
    logCall(QStringLiteral("registerContextObject"));
    // A second registration under the same name replaces the earlier pointer.
    qmlHost().context[name] = object;
}

QObject* contextObject(const QString& name) {
    // A find, because operator[] would insert a null entry for every unknown name.
    auto it = qmlHost().context.find(name);
    return it == qmlHost().context.end() ? nullptr : it->second;
}

// Each call makes a new object, even for a path seen before, and keeps it until the process ends.
QObject* createQmlObjectFromQrc(const QString& path) {
    logCall(QStringLiteral("createQmlObjectFromQrc"));
    auto object = std::make_unique<QObject>();
    object->setObjectName(path);
    qmlHost().components.push_back(std::move(object));
    // The vector may move its unique_ptrs as it grows, but the objects stay where they are, so
    // pointers returned earlier remain valid.
    return qmlHost().components.back().get();
}

QString currentMachineName() {
    logCall(QStringLiteral("currentMachineName"));
    return qmlHost().machineName;
}

void setCurrentMachineName(const QString& name) {
    qmlHost().machineName = name;
}

QVariantList getSettingVariantList(const QString& file, const QString& key, const QString& group) {
    // All three values go into one arg call, so a "%2" inside the file name isn't taken for a
    // placeholder.
    logCall(QStringLiteral("getSettingVariantList %1 %2 %3").arg(file, key, group));
    // Only the key decides the answer; file and group just appear in the log.
    if (key != QLatin1String("modeleffect_statecolors"))
        return {};
    // Normal, hovered, selected and outside-the-plate tints.
    return {QVector4D(1.0f, 1.0f, 1.0f, 1.0f), QVector4D(1.1f, 1.1f, 1.1f, 1.0f),
            QVector4D(1.2f, 1.2f, 1.2f, 1.0f), QVector4D(1.0f, 0.6f, 0.6f, 1.0f)};
}

} // namespace halverin_kernel
