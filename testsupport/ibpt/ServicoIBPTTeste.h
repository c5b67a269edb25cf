#pragma once
// The maker's IBPT update service for tests: HTTPS on a free loopback port
// with the test CA's localhost certificate (no client certificate asked),
// answering "/ibpt/versao.php" with the version and "/ibpt/<name>" with the
// files it was given, 404 for anything else. It keeps the paths asked.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

namespace Kestro::Teste {

namespace Simulador {
class TServidorTls;
}

class TServicoIBPTTeste {
public:
    TServicoIBPTTeste(); // starts; throws std::runtime_error
    ~TServicoIBPTTeste();
    TServicoIBPTTeste(const TServicoIBPTTeste&) = delete;
    TServicoIBPTTeste& operator=(const TServicoIBPTTeste&) = delete;

    // "https://localhost:<port>"
    QString Url() const;
    // The answer of versao.php; empty: HTTP 500.
    void DefinirVersao(const QString& versao);
    // A file under "/ibpt/", sent with the content type given.
    void DefinirArquivo(const QString& nome, const QByteArray& conteudo,
                        const QByteArray& tipo = "text/csv; charset=utf-8");
    QStringList Caminhos() const;

private:
    mutable std::mutex FMutex;
    QString FVersao;
    QMap<QString, std::pair<QByteArray, QByteArray>> FArquivos;
    QStringList FCaminhos;
    std::unique_ptr<Simulador::TServidorTls> FServidor;
    int FPorta = 0;
};

// An IBPT table file as the service publishes it (UTF-8): the header, then
// `linhas` NCM rows "0101…" with their rates, validity 01/01/2026 to
// 30/06/2026, key "A1B2C3", version `versao` and source "IBPT".
QByteArray ArquivoIBPTTeste(int linhas, const QString& versao = QStringLiteral("26.1.A"));

} // namespace Kestro::Teste
