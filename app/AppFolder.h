#pragma once

#include <QString>

// The application folder: where the disc's files live. The folder of the
// running program unless the command line named another.
QString applicationFolder();
void setApplicationFolder(const QString& folder);

// A file of the disc: the folder joined with a relative path such as
// disc::layout::MainPicture (BGPIC\main.jpg), found without regard to letter case.
QString discFile(const QString& folder, const QString& relative);
