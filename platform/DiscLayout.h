#pragma once

// The files of a disc and the screens that read them, for the program and
// for the disc checker. Paths are relative to the disc, with the program's
// own backslashes; letter case does not matter.
namespace disc {

struct Picture {
    const char* path;
    const char* hoverOf; // the picture this one lights, or nullptr
};

inline constexpr Picture Pictures[] = {
    { "BGPIC\\main.jpg", nullptr },  { "BGPIC\\mainhover.jpg", "BGPIC\\main.jpg" },
    { "BGPIC\\oem.jpg", nullptr },   { "BGPIC\\oemhover.jpg", "BGPIC\\oem.jpg" },
    { "BGPIC\\ebook.jpg", nullptr }, { "BGPIC\\soft.jpg", nullptr },
    { "BGPIC\\exit.jpg", nullptr },
};

struct Menu {
    const char* buttonMap;
    bool raisesCommands; // the main menu raises a command before comparing; the partner menu does not
    const char* const* commands;
    int commandCount;
};
inline constexpr const char* MainCommands[] = { "EBOOK", "OEM", "GAME", "BOOK", "MAVRO", "EXIT" };
inline constexpr const char* PartnerCommands[] = { "IDUBA", "IDUBASETUP", "ULEAD", "ULEADSETUP", "ULEADNO", "HOME" };
inline constexpr Menu Menus[] = {
    { "pubcd\\2002.brf", true, MainCommands, 6 },
    { "pubcd\\oem.brf", false, PartnerCommands, 6 },
};

inline constexpr const char* Music = "BGMUSIC\\BgMusic.mp3";
inline constexpr int FirstYear = 1998, LastYear = 2002;

// The page the archive browser opens when a year is chosen (2002's also
// when the browser opens); 2001's does not follow the others' pattern.
inline constexpr const char* YearFirstPages[] = {
    "DATA\\1998\\htm\\1998rj001.htm", "DATA\\1999\\htm\\99rj001.htm", "DATA\\2000\\htm\\2000rj001.htm",
    "DATA\\2001\\htm\\rj001.htm",     "DATA\\2002\\htm\\2002rj001.htm",
};

// The games screen's games: each has a description (.txt), a picture (.jpg)
// and a program (.exe) under this name.
inline constexpr const char* Games[] = {
    "sgame\\plan\\intensityshr", "sgame\\gdmx\\BLUE\\BLUE", "sgame\\gdmx\\mry\\mry",
    "sgame\\ty\\ELFBOWL\\ELFBOWL", "sgame\\ty\\songshu\\play", "sgame\\pp\\ttpro",
};

// What the menus open: the guide page, the partner installers and manual,
// the reader's installer.
inline constexpr const char* Launched[] = {
    "html\\html\\vedizir.html", "oem\\kingsoft\\setup.exe", "oem\\VideoStudio\\UVS5TrialEng.exe",
    "oem\\VideoStudio\\vstudio5.pdf", "support\\Acrobat.exe",
};

} // namespace disc
