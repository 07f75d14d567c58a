#pragma once

#include "TCustomTransitionView.h"

// The transition control as the screens place it.
class TTransitionView : public TCustomTransitionView {
    Q_OBJECT
public:
    using TCustomTransitionView::TCustomTransitionView;
};
