#include "ui/placement.h"

#include <algorithm>

namespace clausemill {

namespace {

// The design's margins around the panes: 24 on the left, 23 between them, 30 on the right;
// 24 above them (the captions' row) and 82 below (the buttons' row and the credit line).
constexpr int kLeft = 24;
constexpr int kBetween = 23;
constexpr int kRight = 30;
constexpr int kTop = 24;
constexpr int kBelow = 82;
constexpr int kMemoWidth = 457;
constexpr int kReportWidth = 473;
constexpr int kPaneHeight = 409;
constexpr int kCreditHeight = 20;
constexpr int kButtonsRight = 481;  // the right edge of "Parse text", the last button
constexpr int kSmallestPaneHeight = 60;

}  // namespace

QRect FitFrame(const QRect& frame, const QRect& available) {
    if (available.isEmpty() || available.contains(frame)) return frame;
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
    fitted.moveLeft(std::clamp(fitted.left(), available.left(),
                               available.right() - fitted.width() + 1));
    fitted.moveTop(std::clamp(fitted.top(), available.top(),
                              available.bottom() - fitted.height() + 1));
    return fitted;
}

ClientPlaces PlaceClientControls(QSize size) {
    ClientPlaces at{{32, 8, 102, 16},   {504, 8, 308, 16},  {24, 24, 457, 409}, {360, 440, 121, 25},
                    {504, 24, 473, 409}, {0, 495, 1007, 20}, {24, 440, 145, 25}, {192, 440, 145, 25}};
    if (size.width() < DesignClientSize.width()) {
        const int panes = std::max(size.width() - kLeft - kBetween - kRight, 2);
        const int memo = panes * kMemoWidth / (kMemoWidth + kReportWidth);
        at.Memo1.setWidth(memo);
        at.OutText.moveLeft(kLeft + memo + kBetween);
        at.OutText.setWidth(panes - memo);
        at.Label1.setWidth(std::min(at.Label1.width(), std::max(memo - 8, 1)));
        at.Label2.moveLeft(at.OutText.left());
        at.Label2.setWidth(std::min(at.Label2.width(), at.OutText.width()));
    }
    if (size.height() < DesignClientSize.height()) {
        const int paneHeight = std::max(size.height() - kTop - kBelow, 1);
        at.Memo1.setHeight(paneHeight);
        at.OutText.setHeight(paneHeight);
        const int shift = paneHeight - kPaneHeight;  // the buttons' row moves up with the panes
        for (QRect* button : {&at.ParseBtn, &at.LoadBtn, &at.Abbrevbtn}) button->translate(0, shift);
    }
    at.StaticText1 = QRect(0, size.height() - kCreditHeight, size.width(), kCreditHeight);
    return at;
}

QSize SmallestClientSize(int creditWidth) {
    return {std::max(kButtonsRight + kLeft, creditWidth),
            kTop + kSmallestPaneHeight + kBelow};
}

}  // namespace clausemill
