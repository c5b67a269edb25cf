// A register file and its complementary XML rewritten over an older
// generation of both, killed at every crash point of the export in turn: the
// name always carries the old file whole or the new one whole, never a half
// or an unsigned one; an XML beside it is always of the same generation; the
// next start leaves no temporary of the dead run; a file left without its XML
// ends when the operator exports again.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>

#include "fiscal_files/ExportadorPAFNFCe.h"
#include "fiscal_files/tests/GravacaoEstrada.h"
#include "testsupport/EstradaPontosFalha.h"

namespace {

using Kestro::Teste::TExecucaoArmada;
using Kestro::Teste::TSaidaEstado;

const QByteArray Anterior = "arquivo anterior\r\n";
const QString Nome = QStringLiteral("RegistrosPAFNFCe.TXT");

QByteArray Ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(ausente)");
}

// The file an XML carries (its arquivo element in Base64); empty when none.
QByteArray ConteudoDoXML(const QByteArray& xml) {
    static const QRegularExpression arquivo(QStringLiteral("<arquivo[^>]*>([A-Za-z0-9+/=]*)</arquivo>"));
    const QRegularExpressionMatch m = arquivo.match(QString::fromLatin1(xml));
    return m.hasMatch() ? QByteArray::fromBase64(m.captured(1).toLatin1()) : QByteArray();
}

class TMundoArquivoFiscal : public Kestro::Teste::IMundoEstrada {
public:
    TMundoArquivoFiscal() : FPasta(Kestro::Teste::NovaPastaTemporaria(QStringLiteral("kestro-arquivo-fiscal"))) {
        QFile f(Arquivo());
        if (f.open(QIODevice::WriteOnly)) f.write(Anterior);
        QFile x(XML());
        if (x.open(QIODevice::WriteOnly))
            x.write("<?xml version=\"1.0\"?><menuFiscal><arquivo>" + Anterior.toBase64() + "</arquivo></menuFiscal>\r\n");
    }
    // Another process's world: its folder.
    explicit TMundoArquivoFiscal(const QJsonObject& d) : FPasta(d.value(QStringLiteral("pasta")).toString()) {}
    QJsonObject Descricao() override { return {{QStringLiteral("pasta"), FPasta}}; }
    QString Pasta() const { return FPasta; }
    QString Arquivo() const { return FPasta + u'/' + Nome; }
    QString XML() const { return Arquivo() + QStringLiteral(".xml"); }

    TExecucaoArmada Percorrer(const QString& ponto) override {
        return Kestro::Teste::ExecutarComPontoFalha(QStringLiteral("kestro_fiscal_files_gravacao_interrompida"),
                                                    {FPasta, Nome}, ponto);
    }
    // The program started again: its register writer over the same folder.
    void Reiniciar() override {
        const Kestro::PDV::Fiscal::TExportadorPAFNFCe exportador(FPasta, [](const QString&) {});
        (void)exportador;
    }
    QString Rodada() override { return QDir(FPasta).entryList(QDir::Files | QDir::Hidden).join(u','); }
    // A file (the old or the new one) without its XML: the operator is told
    // by the fiscal menu's warning, or finds the XML missing.
    QString Estado() override {
        return QFile::exists(XML()) ? QString() : QStringLiteral("arquivo_fiscal.sem_xml");
    }
    QStringList Invariantes() override {
        const QByteArray agora = Ler(Arquivo());
        if (agora == Anterior) return {};
        if (Novo().isEmpty()) Novo() = agora; // the run to its end writes the new file
        if (agora != Novo()) return {QStringLiteral("o arquivo nao e o anterior nem o novo inteiro (%1 bytes)")
                                         .arg(agora.size())};
        if (!agora.endsWith("EAD-TESTE\r\n")) return {QStringLiteral("o arquivo novo sem assinatura")};
        return {};
    }
    // Against the files on disk: an XML of the file's own generation, no
    // temporary left after the start.
    QStringList FinsErrados() override {
        QStringList f;
        if (QFile::exists(XML()) && ConteudoDoXML(Ler(XML())) != Ler(Arquivo()))
            f << QStringLiteral("o XML complementar ao lado do arquivo e de outra geracao");
        const QStringList temporarios =
            QDir(FPasta).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden);
        if (!temporarios.isEmpty())
            f << QStringLiteral("temporarios da execucao morta na pasta: ") + temporarios.join(u',');
        return f;
    }
    // Whether the file and its XML on disk are the new generation, whole.
    QStringList ConferirExportacao() {
        QStringList f;
        if (Ler(Arquivo()) != Novo()) f << QStringLiteral("o arquivo nao e o da nova exportacao");
        if (ConteudoDoXML(Ler(XML())) != Novo()) f << QStringLiteral("sem o XML complementar da nova exportacao");
        return f;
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
    const std::vector<TSaidaEstado<TMundoArquivoFiscal>> saidas{
        {QStringLiteral("arquivo_fiscal.sem_xml"), QStringLiteral("Menu fiscal: gerar o arquivo de novo"),
         QStringLiteral("o aviso do XML complementar, ou o XML ausente na pasta"),
         [](TMundoArquivoFiscal& m) {
             if (!Kestro::PDV::Fiscal::Teste::ExportarArquivoEstrada(m.Pasta(), Nome))
                 throw Kestro::Exception(QStringLiteral("a nova exportacao nao gravou o XML complementar"));
         },
         QStringLiteral("arquivo e XML complementar da nova exportacao"),
         [](TMundoArquivoFiscal& m) { return m.ConferirExportacao(); }},
    };
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoArquivoFiscal>(
        QStringLiteral("arquivo_fiscal"), [] { return std::make_unique<TMundoArquivoFiscal>(); }, saidas,
        Kestro::Teste::MatrizInteira(),
        [](const QJsonObject& d) { return std::make_unique<TMundoArquivoFiscal>(d); }));
}
