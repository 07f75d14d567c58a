/*
 * Partner screen. At construction it checks for a document reader and offers to run the reader
 * installer from the disc. At first show, FormShow sets up the TVSS picture menu: disc,
 * background, hover picture, captions and button map. The screen is marked settled when the
 * background transition completes. Button commands come back as byte strings to VSS1BtnClick,
 * which opens a site, runs an installer, opens the manual or closes. If setup fails or no buttons
 * load, the dialog accepts itself.
 */
#include "TForm5.h"

#include "AppDisc.h"
#include "DiscApplication.h"
#include "disc/Layout.h"
#include "platform/desktop/DesktopApplications.h"
#include "ScreenFont.h"
#include "platform/desktop/Launcher.h"
#include "platform/desktop/MessageBoxes.h"

#include <QTimer>

TForm5* Form5 = nullptr;

const QString TForm5::KingsoftAddress = QStringLiteral("https://www.kingsoft.com/");
const QString TForm5::UleadAddress = QStringLiteral("https://www.ulead.com/");
const QString TForm5::ReaderQuestion = QStringLiteral(
    "检测到您的系统中未安装Adobe Acrobat软件，可能将无法打开某些帮助文件，是否安装？");

TForm5::TForm5(QWidget* parent)
    : TScreen(parent)
{
    // What a screen reader names the window by.
    setAccessibleName(QStringLiteral("合作伙伴"));
    setFont(screenFont(QStringLiteral("MS Sans Serif"), 11));
    VSS1 = new TVSS(this);
    // Sender, command and head byte are passed straight through; VSS1BtnClick uses only the
    // command.
    VSS1->OnBtnClick = [this](QObject* s, const QByteArray& cmd, char head) { VSS1BtnClick(s, cmd, head); };
    FormCreate();
}

void TForm5::FormCreate()
{
    // Asked once at construction, before the screen is shown; declining here is not remembered,
    // and the manual button asks again.
    if (!platform::documentReaderInstalled())
        askForReader();
    setClientSize(800, 600);
}

void TForm5::askForReader()
{
    const auto answer = platform::MessageBoxes::current().show(
        nullptr, ReaderQuestion, QStringLiteral("警告"), platform::BoxIcon::Warning, platform::BoxButtons::YesNo);
    if (answer == platform::BoxAnswer::Yes)
        DiscApplication::guarded([] { appdisc::run(disc::layout::ReaderInstaller); });
}

void TForm5::FormShow()
{
    bool buttons = false;
    // `buttons` is captured by reference so the result of LoadButtons reaches the code below; it
    // stays false if an earlier step fails inside the guarded call.
    const bool ok = DiscApplication::guarded([this, &buttons] {
        VSS1->setDisc(applicationDisc());
        VSS1->AttachForm(this);
        VSS1->IsExecute = true;
        VSS1->ShowStyle = 74;
        VSS1->BgPicture = QString::fromLatin1(disc::layout::PartnerPicture);
        VSS1->HoverPicture = QString::fromLatin1(disc::layout::PartnerHoverPicture);
        // Connected before ShowBackground is called, so a completion emitted during that call
        // still reaches markSettled.
        connect(VSS1->BgShow(), &TCustomTransitionView::completed, this, &TForm5::markSettled);
        VSS1->ShowBackground();
        VSS1->Captions = disc::layout::PartnerCaptions;
        buttons = VSS1->LoadButtons(QString::fromLatin1(disc::layout::PartnerButtonMap));
    });
    // A screen without its picture or buttons (HOME among them) has no way
    // back but this: the error has been shown, the main menu comes back.
    if (!ok || !buttons)
        QTimer::singleShot(0, this, &QDialog::accept);
}

void TForm5::VSS1BtnClick(QObject*, const QByteArray& szCmdLine, char)
{
    using platform::Launcher;
    namespace partnermenu = disc::layout::partnermenu;
    const QString open = QStringLiteral("open");
    // Compared exactly, as an else-chain.
    if (szCmdLine == partnermenu::KingsoftSite)
        Launcher::shellOpen(KingsoftAddress, open);
    else if (szCmdLine == partnermenu::KingsoftSetup)
        appdisc::open(disc::layout::KingsoftInstaller, true);
    else if (szCmdLine == partnermenu::UleadSite)
        Launcher::shellOpen(UleadAddress, open);
    else if (szCmdLine == partnermenu::UleadSetup)
        appdisc::open(disc::layout::UleadInstaller, true);
    else if (szCmdLine == partnermenu::UleadManual) {
        // Checked again at the click, because the reader may have been declined or not installed
        // at construction.
        if (platform::documentReaderInstalled())
            appdisc::open(disc::layout::UleadManualFile);
        else
            askForReader();
    } else if (szCmdLine == partnermenu::Home)
        close();
}
