// The host's tracer registry and its theme and language switches.
#include "hubcore/UIVisualTracer.h"

#include "hubcore/CallLog.h"

#include <QPointer>
#include <vector>

namespace halverin_kernel {

namespace {

// Ties a tracer to the object whose life bounds the registration; ended is the connection that
// drops it when that owner is destroyed.
struct Registration {
    UIVisualTracer* tracer;
    QPointer<QObject> owner;
    QMetaObject::Connection ended;
};

struct TracerState {
    std::vector<Registration> registrations;
    ThemeCategory theme = dark;
    MultiLanguage language = eLanguage_EN_TS;
};

// Never destroyed: a plug-in root Qt destroys at process exit ends its
// registration after every static of the host is gone.
TracerState& tracerState() {
    static TracerState* state = new TracerState;
    return *state;
}

void dropRegistration(UIVisualTracer* tracer) {
    auto& regs = tracerState().registrations;
    for (auto it = regs.begin(); it != regs.end();)
        if (it->tracer == tracer) {
            // Without this, the old owner's destruction would later drop a newer registration of
            // the same tracer under another owner.
            QObject::disconnect(it->ended);
            it = regs.erase(it);
        } else {
            ++it;
        }
}

// A copy, so a callback may register or unregister tracers.
std::vector<UIVisualTracer*> liveTracers() {
    std::vector<UIVisualTracer*> live;
    for (const Registration& r : tracerState().registrations)
        if (r.owner)
            live.push_back(r.tracer);
    return live;
}

} // namespace

void addUIVisualTracer(UIVisualTracer* tracer, QObject* owner) {
    logCall(QStringLiteral("addUIVisualTracer"));
    if (tracer == nullptr || owner == nullptr)
        return;
    // Registering again replaces the earlier entry, so a tracer is listed once, at the end, under
    // its latest owner.
    dropRegistration(tracer);
    Registration reg{tracer, owner, {}};
    reg.ended =
        QObject::connect(owner, &QObject::destroyed, [tracer] { dropRegistration(tracer); });
    tracerState().registrations.push_back(std::move(reg));
}

void removeUIVisualTracer(UIVisualTracer* tracer) {
    logCall(QStringLiteral("removeUIVisualTracer %1").arg(tracer == nullptr ? "null" : "tracer"));
    dropRegistration(tracer);
}

ThemeCategory currentTheme() {
    return tracerState().theme;
}

MultiLanguage currentLanguage() {
    return tracerState().language;
}

void setCurrentTheme(ThemeCategory category) {
    // Stored before the callbacks, so currentTheme() called inside one already gives the new
    // theme. Setting the same theme again still tells the tracers.
    tracerState().theme = category;
    for (UIVisualTracer* tracer : liveTracers())
        tracer->onThemeChanged(category);
}

void setCurrentLanguage(MultiLanguage language) {
    tracerState().language = language;
    for (UIVisualTracer* tracer : liveTracers())
        tracer->onLanguageChanged(language);
}

void showMainWindow() {
    for (UIVisualTracer* tracer : liveTracers()) {
        // The state is read afresh for each call, so if one tracer switches the theme here, the
        // tracers after it receive the new one.
        tracer->onThemeChanged(tracerState().theme);
        tracer->onLanguageChanged(tracerState().language);
    }
}

// Counts only registrations whose owner is still alive.
int uiVisualTracerCount() {
    return int(liveTracers().size());
}

} // namespace halverin_kernel
