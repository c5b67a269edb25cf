// Entry point of the script runner.
#include <QApplication>

#include "tools/script_runner/FrmPrincipal.h"

// The window is declared after the application, so it is destroyed first, while Qt is still up.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Kestro::Ferramentas::ExecutorScripts::PrepararAplicacaoExecutor();
    Kestro::Ferramentas::ExecutorScripts::TfrmPrincipal janela(QApplication::applicationFilePath());
    janela.show();
    return app.exec();
}
