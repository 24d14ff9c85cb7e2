// Window tests on an offscreen screen of a chosen size: CLAUSEMILL_TEST_SCREEN names it in
// device-independent pixels ("1920x1200" unless the build says otherwise), so the same tests
// place the window alike at any QT_SCALE_FACTOR; CLAUSEMILL_TEST_SCALE, when the build gives
// one, is that factor. The screen is the offscreen platform's, set through its configuration
// file, unless the caller chose another platform.

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#ifndef CLAUSEMILL_TEST_SCREEN
#define CLAUSEMILL_TEST_SCREEN "1920x1200"
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
#ifdef CLAUSEMILL_TEST_SCALE
    qputenv("QT_SCALE_FACTOR", CLAUSEMILL_TEST_SCALE);
#endif
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    QTemporaryDir configDir;
    if (platform.isEmpty() || platform == "offscreen") {
        int width = 0;
        int height = 0;
        if (std::sscanf(CLAUSEMILL_TEST_SCREEN, "%dx%d", &width, &height) != 2) return 2;
        bool scaled = false;
        const double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&scaled);
        const double factor = scaled && scale > 0 ? scale : 1.0;
        const std::string config = configDir.filePath(QStringLiteral("screen.json")).toStdString();
        std::ofstream(config) << "{\"screens\": [{\"name\": \"test\", \"x\": 0, \"y\": 0, "
                              << "\"width\": " << static_cast<int>(width * factor)
                              << ", \"height\": " << static_cast<int>(height * factor)
                              << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}";
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
    }
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
