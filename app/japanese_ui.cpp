/*
 * Provides Qt's Japanese translation and a font whose family list puts Japanese faces first.
 */
#include "app/japanese_ui.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

std::unique_ptr<QTranslator> install_qt_japanese(const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    // QTranslator::load tries the locale's file names from most to least specific within folder;
    // on failure the unique_ptr frees the translator and nothing is installed.
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"), folder))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

QFont japanese_ui_font() {
    QFont font;
    // The first family the system has wins: Debian's Noto CJK, then the
    // Japanese faces other systems ship.
    font.setFamilies({QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP"),
                      QStringLiteral("Source Han Sans JP"), QStringLiteral("IPAexGothic"),
                      QStringLiteral("IPAGothic"), QStringLiteral("VL Gothic"),
                      QStringLiteral("Hiragino Sans"), QStringLiteral("Yu Gothic UI"),
                      QStringLiteral("Meiryo UI")});
    return font;
}
