#pragma once
// The application's look for one test: a style and a palette, put back afterwards; and the
// dark palette the tests use, Fusion's colours as a dark desktop scheme gives them.

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace clausemill::uitest {

inline QPalette DarkPalette() {
    QPalette dark;
    const QColor window(53, 53, 53), base(42, 42, 42), text(230, 230, 230);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        dark.setColor(group, QPalette::Window, window);
        dark.setColor(group, QPalette::WindowText, text);
        dark.setColor(group, QPalette::Base, base);
        dark.setColor(group, QPalette::AlternateBase, QColor(66, 66, 66));
        dark.setColor(group, QPalette::Text, text);
        dark.setColor(group, QPalette::Button, window);
        dark.setColor(group, QPalette::ButtonText, text);
        dark.setColor(group, QPalette::ToolTipBase, base);
        dark.setColor(group, QPalette::ToolTipText, text);
        dark.setColor(group, QPalette::Highlight, QColor(42, 130, 218));
        dark.setColor(group, QPalette::HighlightedText, Qt::white);
        dark.setColor(group, QPalette::Link, QColor(42, 130, 218));
        dark.setColor(group, QPalette::PlaceholderText, QColor(150, 150, 150));
    }
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(127, 127, 127));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(127, 127, 127));
    return dark;
}

/// The style and palette (the style's own when null) while it lives.
class ScopedLook {
public:
    ScopedLook(const char* style, const QPalette* palette)
        : style_(QApplication::style()->name()), palette_(QApplication::palette()) {
        QApplication::setStyle(QStyleFactory::create(QString::fromLatin1(style)));
        QApplication::setPalette(palette ? *palette : QApplication::style()->standardPalette());
    }
    ~ScopedLook() {
        QApplication::setStyle(QStyleFactory::create(style_));
        QApplication::setPalette(palette_);
    }
    ScopedLook(const ScopedLook&) = delete;
    ScopedLook& operator=(const ScopedLook&) = delete;

private:
    QString style_;
    QPalette palette_;
};

}  // namespace clausemill::uitest
