// Entry point of the support chat program.
#include <QApplication>

#include "tools/support_chat/ConfiguracaoChat.h"
#include "tools/support_chat/FrmPrincipal.h"

int main(int argc, char** argv) {
    Kestro::Ferramentas::ChatSuporte::PrepararNavegadorEmbutido();
    // Qt reads this attribute while the application object is being built, so set any later it
    // would not give the embedded browser shared OpenGL contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    Kestro::Ferramentas::ChatSuporte::TFrmPrincipal janela(QApplication::applicationFilePath());
    janela.show();
    return app.exec();
}
