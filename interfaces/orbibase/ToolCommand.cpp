// The host's tool-bar command: stored texts and the default checks.
#include "orbibase/ToolCommand.h"

ToolCommand::ToolCommand(QObject* parent) : QObject(parent) {}

ToolCommand::~ToolCommand() = default;

void ToolCommand::setName(const QString& name) {
    // An unchanged name returns before the signal, so bindings on it are not evaluated again for
    // nothing.
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
}

void ToolCommand::setSource(const QString& source) {
    if (m_source == source)
        return;
    m_source = source;
    emit sourceChanged();
}

void ToolCommand::setDisabledIcon(const QString& icon) {
    m_disabledIcon = icon;
    // The four icon setters share this one signal, and each emits it even when the URL is the same
    // as before.
    emit iconChanged();
}

void ToolCommand::setEnabledIcon(const QString& icon) {
    m_enabledIcon = icon;
    emit iconChanged();
}

void ToolCommand::setHoveredIcon(const QString& icon) {
    m_hoveredIcon = icon;
    emit iconChanged();
}

void ToolCommand::setPressedIcon(const QString& icon) {
    m_pressedIcon = icon;
    emit iconChanged();
}

bool ToolCommand::checkSelect() {
    return true;
}

bool ToolCommand::outofPlatform() {
    return false;
}

bool ToolCommand::isSelectModel() {
    // Goes through the virtual checkSelect(), so a tool that overrides only that check changes
    // this answer as well.
    return checkSelect();
}

void ToolCommand::onExecute() {}

bool ToolCommand::enableImpl() {
    return true;
}
