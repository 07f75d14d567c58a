#pragma once

#include "TScreen.h"
#include "menu/TVSS.h"

// The partner software screen: a second picture menu with the partners' web
// sites, their installers on the disc and a PDF manual.
class TForm5 : public TScreen {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);

    TVSS* VSS1 = nullptr;

    void FormCreate();
    void FormShow() override;
    void VSS1BtnClick(QObject* sender, const QByteArray& szCmdLine, char HeadCmd);

    static const QString KingsoftAddress;
    static const QString UleadAddress;
    static const QString ReaderQuestion;

private:
    void askForReader();
};

extern TForm5* Form5;
