#pragma once

#include "controls/TImageEx.h"
#include "disc/Disc.h"
#include "disc/Layout.h"
#include "gfx/Bitmap.h"
#include "controls/Events.h"
#include "transition/TTransitionView.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Turns a screen into a picture menu: the background picture comes on
// through a transition, and one invisible image per button of a button map
// lights up with its rectangle of the hover picture under the pointer.
class TVSS : public QObject {
    Q_OBJECT
public:
    explicit TVSS(QObject* owner = nullptr);
    ~TVSS() override;

    // Properties.
    QString BgPicture;
    QString HoverPicture;
    bool IsExecute = false;
    int32_t ShowStyle = 0;
    QWidget* Parent = nullptr;
    int32_t ExecStep = 0;
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    TNotifyEvent OnCompleted;
    TMyEvent OnBtnClick;

    // The disc the picture and button map names are on (found as it finds
    // them); until one is given every file is missing.
    void setDisc(const disc::Disc& disc) { m_disc = disc; }

    // The words the menu picture shows on its buttons, by command word
    // (compared with the command's letters raised when RaiseCommands): a
    // button with a caption is named by it for a screen reader, its hint
    // being its description; another is named by its hint.
    std::span<const disc::layout::Caption> Captions;
    bool RaiseCommands = false;

    // Operations.
    void AttachForm(QWidget* form);
    void ShowBackground();
    // False when the map could not be read (the error has been shown); a
    // number that is not one is thrown after the buttons before it are built.
    bool LoadButtons(const QString& fileName);
    void FreeButtons();
    // Gives the keyboard focus back to the button that opened a screen, once
    // that screen has closed: a screen reader then says where the user is,
    // while the menu looks as before (the button lights at the next key).
    void returnFocusTo(QObject* button);

    // State, for the screens and tests.
    struct ButtonEntry {
        QPointer<TImageEx> Image;
        std::array<char, 21> CmdLine {};
    };
    TTransitionView* BgShow() const { return m_bgShow; }
    int32_t ButtonCount() const { return m_buttonCount; }
    int32_t CurrentButton() const { return m_currentButton; }
    const std::vector<ButtonEntry>& Buttons() const { return m_buttons; }
    const gfx::Bitmap& HoverBitmap() const { return m_hoverBitmap; }
    TImageEx* button(int i) const;
    bool isLit(int i) const;

private:
    // The caption of the button with that command line, or nullptr.
    const char* captionOf(const std::string& command) const;
    void BgShowComplete(QObject* sender);
    void BgMouseMove(QObject* sender, Qt::MouseButtons buttons, int x, int y);
    void BtnMouseMove(QObject* sender, Qt::MouseButtons buttons, int x, int y);
    void BtnMouseLeave(QObject* sender);
    void BtnFocusIn(QObject* sender);
    void BtnArrowKey(QObject* sender, Qt::Key key);
    // The button nearest to `from` on screen in the arrow's direction.
    TImageEx* neighbour(const TImageEx* from, Qt::Key key) const;
    void BgMouseUp(QObject* sender, Qt::MouseButton button, int x, int y);
    void BtnMouseUp(QObject* sender, Qt::MouseButton button, int x, int y);
    void light(int i);
    void unlight(int i);
    static bool isJpegName(const QString& file);
    void loadHoverPicture();
    void loadPendingHoverPicture();
    void setHourglass(bool on);
    gfx::Bitmap backgroundPicture() const;

    disc::Disc m_disc = disc::Disc::absent({});
    QPointer<TTransitionView> m_bgShow;
    int32_t m_buttonCount = 0;
    gfx::Bitmap m_hoverBitmap;
    int32_t m_currentButton = 0;
    std::vector<ButtonEntry> m_buttons;
    QPointer<TImageEx> m_focusReturnedTo;
    bool m_hourglass = false;
    QMetaObject::Connection m_hourglassOnFirstFrame;
    bool m_hoverPending = false; // loaded after the transition's first frame
    QMetaObject::Connection m_hoverOnFirstFrame;
};
