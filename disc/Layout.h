#pragma once

// The files of a disc that the screens open and the command words of its
// menus, for the program, the disc checker and the demo disc alike: one table,
// so that what the checker vouches for is what the screens read. Paths are
// relative to the disc, with the program's own backslashes; letter case does
// not matter (disc::resolvePath finds them).
namespace disc::layout {

// The screens' pictures.
inline constexpr const char* MainPicture = "BGPIC\\main.jpg";
inline constexpr const char* MainHoverPicture = "BGPIC\\mainhover.jpg";
inline constexpr const char* PartnerPicture = "BGPIC\\oem.jpg";
inline constexpr const char* PartnerHoverPicture = "BGPIC\\oemhover.jpg";
inline constexpr const char* ArchivePicture = "BGPIC\\ebook.jpg";
inline constexpr const char* GamesPicture = "BGPIC\\soft.jpg";
inline constexpr const char* ExitPicture = "BGPIC\\exit.jpg";

struct Picture {
    const char* path;
    const char* hoverOf; // the picture this one lights, or nullptr
};

inline constexpr Picture Pictures[] = {
    { MainPicture, nullptr },    { MainHoverPicture, MainPicture }, { PartnerPicture, nullptr },
    { PartnerHoverPicture, PartnerPicture }, { ArchivePicture, nullptr }, { GamesPicture, nullptr },
    { ExitPicture, nullptr },
};

// The main menu's command words. The menu raises a command's ASCII letters
// before comparing, and tests each word by itself.
namespace mainmenu {
inline constexpr const char* Archive = "EBOOK";
inline constexpr const char* Partners = "OEM";
inline constexpr const char* Games = "GAME";
inline constexpr const char* Guide = "BOOK";
inline constexpr const char* Portal = "MAVRO";
inline constexpr const char* Exit = "EXIT";
} // namespace mainmenu

// The partner menu's command words, compared exactly, as they stand.
namespace partnermenu {
inline constexpr const char* KingsoftSite = "IDUBA";
inline constexpr const char* KingsoftSetup = "IDUBASETUP";
inline constexpr const char* UleadSite = "ULEAD";
inline constexpr const char* UleadSetup = "ULEADSETUP";
inline constexpr const char* UleadManual = "ULEADNO";
inline constexpr const char* Home = "HOME";
} // namespace partnermenu

struct Menu {
    const char* buttonMap;
    bool raisesCommands; // the main menu raises a command before comparing; the partner menu does not
    const char* const* commands;
    int commandCount;
};
inline constexpr const char* MainCommands[] = { mainmenu::Archive, mainmenu::Partners, mainmenu::Games,
                                                mainmenu::Guide,   mainmenu::Portal,   mainmenu::Exit };
inline constexpr const char* PartnerCommands[] = { partnermenu::KingsoftSite, partnermenu::KingsoftSetup, partnermenu::UleadSite,
                                                   partnermenu::UleadSetup,   partnermenu::UleadManual,   partnermenu::Home };
// What each menu button says on its menu's picture, by its command word. The
// picture's words are no text the program can read: these are given to a
// screen reader as the buttons' names, the disc's hints as what they say
// more. (The demo disc draws them on its pictures.)
struct Caption {
    const char* command;
    const char* caption;
};
inline constexpr Caption MainCaptions[] = {
    { mainmenu::Archive, "电子期刊" }, { mainmenu::Games, "游戏天地" },  { mainmenu::Partners, "合作伙伴" },
    { mainmenu::Guide, "使用说明" },   { mainmenu::Portal, "访问网站" }, { mainmenu::Exit, "退出" },
};
inline constexpr Caption PartnerCaptions[] = {
    { partnermenu::KingsoftSite, "金山网站" }, { partnermenu::KingsoftSetup, "安装金山毒霸" },
    { partnermenu::UleadSite, "友立网站" },    { partnermenu::UleadSetup, "安装会声会影" },
    { partnermenu::UleadManual, "会声会影手册" }, { partnermenu::Home, "返回主菜单" },
};

inline constexpr const char* MainButtonMap = "pubcd\\2002.brf";
inline constexpr const char* PartnerButtonMap = "pubcd\\oem.brf";
inline constexpr Menu MainMenu = { MainButtonMap, true, MainCommands, 6 };
inline constexpr Menu PartnerMenu = { PartnerButtonMap, false, PartnerCommands, 6 };
inline constexpr Menu Menus[] = { MainMenu, PartnerMenu };

inline constexpr const char* Music = "BGMUSIC\\BgMusic.mp3";

// The archive's years: each has an index of its articles, the folder of its
// pages (the index names pages without it), and the page the archive
// browser opens when the year is chosen (2002's also when the browser
// opens); 2001's does not follow the others' pattern.
struct Year {
    int year;
    const char* index;
    const char* pageFolder;
    const char* firstPage;
};
inline constexpr Year Years[] = {
    { 1998, "DATA\\1998\\1998.znt", "DATA\\1998\\htm\\", "DATA\\1998\\htm\\1998rj001.htm" },
    { 1999, "DATA\\1999\\1999.znt", "DATA\\1999\\htm\\", "DATA\\1999\\htm\\99rj001.htm" },
    { 2000, "DATA\\2000\\2000.znt", "DATA\\2000\\htm\\", "DATA\\2000\\htm\\2000rj001.htm" },
    { 2001, "DATA\\2001\\2001.znt", "DATA\\2001\\htm\\", "DATA\\2001\\htm\\rj001.htm" },
    { 2002, "DATA\\2002\\2002.znt", "DATA\\2002\\htm\\", "DATA\\2002\\htm\\2002rj001.htm" },
};
inline constexpr int YearCount = sizeof Years / sizeof Years[0];
inline constexpr int FirstYear = Years[0].year, LastYear = Years[YearCount - 1].year;
// The year the archive browser opens on.
inline constexpr const Year& OpeningYear = Years[YearCount - 1];

// The year's entry, or nullptr for a year the disc does not hold.
constexpr const Year* yearOf(int year)
{
    for (const Year& y : Years)
        if (y.year == year)
            return &y;
    return nullptr;
}

// The full-text index a disc may ship, in place of one made on first use.
inline constexpr const char* ShippedFullText = "DATA\\fulltext";

// The games screen's games: each has a description (.txt), a picture (.jpg)
// and a program (.exe) under this name.
inline constexpr const char* Games[] = {
    "sgame\\plan\\intensityshr", "sgame\\gdmx\\BLUE\\BLUE", "sgame\\gdmx\\mry\\mry",
    "sgame\\ty\\ELFBOWL\\ELFBOWL", "sgame\\ty\\songshu\\play", "sgame\\pp\\ttpro",
};

// What the menus open: the guide page, the partner installers and manual,
// the reader's installer.
inline constexpr const char* GuidePage = "html\\html\\vedizir.html";
inline constexpr const char* KingsoftInstaller = "oem\\kingsoft\\setup.exe";
inline constexpr const char* UleadInstaller = "oem\\VideoStudio\\UVS5TrialEng.exe";
inline constexpr const char* UleadManualFile = "oem\\VideoStudio\\vstudio5.pdf";
inline constexpr const char* ReaderInstaller = "support\\Acrobat.exe";
inline constexpr const char* Launched[] = { GuidePage, KingsoftInstaller, UleadInstaller, UleadManualFile,
                                            ReaderInstaller };

} // namespace disc::layout
