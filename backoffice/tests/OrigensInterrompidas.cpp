// Helper process of the origins road: the operator cancels the open pre-sale
// 500, then one cycle of the origins queue applies what the concluded sale
// left (its DAV 11 and its pre-sale 501, both finalised); the test arms a
// crash point (KESTRO_PONTO_FALHA) where it dies.
//   kestro_backoffice_origens_interrompidas <local> <retaguarda> <usuario> <senha>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "backoffice/OrigensRetaguarda.h"

using namespace Kestro::PDV::Retaguarda;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 5) return 2;
    Kestro::BancoDados::TParametrosConexao local, retaguarda;
    local.Banco = a[1];
    retaguarda.Banco = a[2];
    retaguarda.Usuario = a[3];
    retaguarda.Senha = a[4];
    (void)CancelarPreVendaAberta(local, retaguarda, 500, 7, 3);
    (void)CicloOrigens(local, retaguarda, [] { return false; });
    std::printf("TERMINOU\n");
    return 0;
}
