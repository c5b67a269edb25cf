// A register file rewritten over an older one, killed at every crash point of
// the write in turn: the name always carries the old file whole or the new
// one whole, never a half or an unsigned one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "testsupport/EstradaPontosFalha.h"

namespace {

using Kestro::Teste::TExecucaoArmada;

const QByteArray Anterior = "arquivo anterior\r\n";
const QString Nome = QStringLiteral("RegistrosPAFNFCe.TXT");

QByteArray Ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(ausente)");
}

class TMundoArquivoFiscal : public Kestro::Teste::IMundoEstrada {
public:
    TMundoArquivoFiscal() : FPasta(Kestro::Teste::NovaPastaTemporaria(QStringLiteral("kestro-arquivo-fiscal"))) {
        QFile f(Arquivo());
        if (f.open(QIODevice::WriteOnly)) f.write(Anterior);
    }
    QString Arquivo() const { return FPasta + u'/' + Nome; }

    TExecucaoArmada Percorrer(const QString& ponto) override {
        return Kestro::Teste::ExecutarComPontoFalha(QStringLiteral("kestro_fiscal_files_gravacao_interrompida"),
                                                    {FPasta, Nome}, ponto);
    }
    // Nothing recovers a file write: the next generation starts afresh.
    void Reiniciar() override {}
    QString Rodada() override { return QDir(FPasta).entryList(QDir::Files).join(u','); }
    QString Estado() override { return {}; }
    QStringList Invariantes() override {
        const QByteArray agora = Ler(Arquivo());
        if (agora == Anterior) return {};
        if (Novo().isEmpty()) Novo() = agora; // the run to its end writes the new file
        if (agora != Novo()) return {QStringLiteral("o arquivo nao e o anterior nem o novo inteiro (%1 bytes)")
                                         .arg(agora.size())};
        if (!agora.endsWith("EAD-TESTE\r\n")) return {QStringLiteral("o arquivo novo sem assinatura")};
        return {};
    }

private:
    static QByteArray& Novo() {
        static QByteArray novo;
        return novo;
    }
    QString FPasta;
};

} // namespace

TEST(EstradaPontosFalha, ArquivoFiscal) {
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoArquivoFiscal>(
        QStringLiteral("arquivo_fiscal"), [] { return std::make_unique<TMundoArquivoFiscal>(); }, {},
        Kestro::Teste::MatrizInteira()));
}
