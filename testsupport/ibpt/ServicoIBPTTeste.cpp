/*
 * Answers HTTPS requests from a version text and a map of files that the test sets, and notes the
 * paths asked for. The request handler, the setters and the path getter take the same mutex before
 * touching those fields, so answers can change while the server runs. The free function at the end
 * builds a table that can be served as one of the files.
 */
#include "testsupport/ibpt/ServicoIBPTTeste.h"

#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/sefaz_simulator/ServidorTls.h"

namespace Kestro::Teste {

using Simulador::TRequisicao;
using Simulador::TResposta;

TServicoIBPTTeste::TServicoIBPTTeste() {
    const auto& c = CertificadosTeste();
    FServidor = std::make_unique<Simulador::TServidorTls>(
        c.ServidorLocalhost.Certificado, c.ServidorLocalhost.Chave, QString(), [this](const TRequisicao& r) {
            std::lock_guard trava(FMutex);
            const QString caminho = QString::fromUtf8(r.Caminho);
            // Noted before any check, so refused requests are in the list too.
            FCaminhos << caminho;
            TResposta resposta;
            resposta.Status = 404;
            resposta.TipoConteudo = "text/plain";
            if (r.Metodo != "GET") return resposta;
            if (caminho == u"/ibpt/versao.php") {
                if (FVersao.isEmpty()) {
                    resposta.Status = 500;
                    resposta.Corpo = "erro interno";
                } else {
                    resposta.Status = 200;
                    resposta.Corpo = FVersao.toUtf8() + "\r\n";
                }
                return resposta;
            }
            // mid(6) drops "/ibpt/", so "/ibpt/tabela.csv" looks up "tabela.csv". The prefix still
            // has to be tested, because "/abcd/tabela.csv" leaves the same rest.
            const auto arquivo = FArquivos.constFind(caminho.mid(6));
            if (caminho.startsWith(u"/ibpt/") && arquivo != FArquivos.constEnd()) {
                resposta.Status = 200;
                resposta.Corpo = arquivo->first;
                resposta.TipoConteudo = arquivo->second;
            }
            return resposta;
        });
    // Port 0 asks for a free port; the one obtained is kept for Url.
    FPorta = FServidor->Iniciar(0);
}

// The server stops while the fields its handler uses still exist.
TServicoIBPTTeste::~TServicoIBPTTeste() { FServidor->Parar(); }

QString TServicoIBPTTeste::Url() const { return QStringLiteral("https://localhost:%1").arg(FPorta); }

void TServicoIBPTTeste::DefinirVersao(const QString& versao) {
    std::lock_guard trava(FMutex);
    FVersao = versao;
}

// A name given again replaces the earlier content and type.
void TServicoIBPTTeste::DefinirArquivo(const QString& nome, const QByteArray& conteudo, const QByteArray& tipo) {
    std::lock_guard trava(FMutex);
    FArquivos.insert(nome, {conteudo, tipo});
}

QStringList TServicoIBPTTeste::Caminhos() const {
    std::lock_guard trava(FMutex);
    return FCaminhos;
}

QByteArray ArquivoIBPTTeste(int linhas, const QString& versao) {
    QByteArray t = "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;"
                   "vigenciafim;chave;versao;fonte\r\n";
    // Codes count up from 10000000 and the rates cycle: row 7 has 10000007 with 4,07 and 6,07, row
    // 150 has 10000150 with 4,50 and 6,00. QString::number writes a point whatever the locale,
    // hence the change to a comma.
    for (int i = 0; i < linhas; ++i)
        t += QStringLiteral("%1;;0;Mercadoria %2 de série;%3;%4;18,00;0,00;01/01/2026;30/06/2026;A1B2C3;%5;IBPT\r\n")
                 .arg(10000000 + i, 8, 10, QChar(u'0'))
                 .arg(i)
                 .arg(QString::number(4 + (i % 100) / 100.0, 'f', 2).replace(u'.', u','))
                 .arg(QString::number(6 + (i % 50) / 100.0, 'f', 2).replace(u'.', u','))
                 .arg(versao)
                 .toUtf8();
    return t;
}

} // namespace Kestro::Teste
