#pragma once

namespace platform {

// Loads Qt's own translations (Debian's qt6-translations-l10n) so that the
// standard dialogs, buttons and the web view's menus speak the program's
// language: Chinese, in the user's variant when the user's locale is Chinese
// (zh_TW, zh_HK), else simplified Chinese. Missing translation files leave
// Qt's English texts.
void installTranslations();

} // namespace platform
