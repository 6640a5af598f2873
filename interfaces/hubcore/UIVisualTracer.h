#pragma once
// The host's theme and language callback interface, with the calls that
// register and unregister a tracer.

#include <QObject>

namespace halverin_kernel {

// 0 dark, 1 light; the host may add further themes.
enum ThemeCategory : int { dark = 0, light = 1 };
enum MultiLanguage : int { eLanguage_EN_TS = 0, eLanguage_ZHCN_TS = 1, eLanguage_JP_TS = 2 };

class UIVisualTracer {
public:
    virtual ~UIVisualTracer() = default;
    virtual void onThemeChanged(ThemeCategory category) = 0;
    virtual void onLanguageChanged(MultiLanguage language) = 0;
};

// Registers `tracer`; the registration ends when `owner` is destroyed.
void addUIVisualTracer(UIVisualTracer* tracer, QObject* owner);
void removeUIVisualTracer(UIVisualTracer* tracer);

ThemeCategory currentTheme();
MultiLanguage currentLanguage();
// The host's switches: each tells every registered tracer.
void setCurrentTheme(ThemeCategory category);
void setCurrentLanguage(MultiLanguage language);
// The host shows its window: every tracer hears the current theme and language.
void showMainWindow();
int uiVisualTracerCount();

} // namespace halverin_kernel

#define UIVisualTracer_iid "halverin_kernel::UIVisualTracer"
Q_DECLARE_INTERFACE(halverin_kernel::UIVisualTracer, UIVisualTracer_iid)
