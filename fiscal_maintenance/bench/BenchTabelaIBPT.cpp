// Cost of storing a state's IBPT table on the embedded database with forced
// writes on: the file of N rows read and converted, then stored twice (into
// an empty table, then over itself, as the next update does); time, pages the
// writer's attachment wrote and bytes the process wrote, in pages.
//
//   kestro_fiscal_maintenance_bench [--linhas N] [--sem-escrita-sincrona] [--scripts PASTA]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

#include "fiscal_maintenance/OrigemTabelaIBPT.h"
#include "fiscal_maintenance/PersistenciaIBPT.h"
#include "foundation/database/ScriptSql.h"
#include "foundation/database/Transacao.h"

using namespace Kestro;
using namespace Kestro::BancoDados;
using namespace Kestro::PDV::Fiscal;

namespace {

void Migrar(TConexao& c, const QString& scripts) {
    TExecutorScript(TOpcoesScript{}).Executar(c, LerScriptsAtualizacao(scripts)).ExigirSucesso();
}

// A file as the service publishes it: NCM rows with their rates.
QString Arquivo(int linhas) {
    QString t = QStringLiteral("codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;"
                               "vigenciainicio;vigenciafim;chave;versao;fonte\r\n");
    // Each value comes from i alone, so the same N gives the same file. Row 7 has code 10000021,
    // ex 01 and the rates 11,07 and 8,07. Codes advance by 3 and never repeat, and every seventh
    // row, from row 0, carries an ex.
    for (int i = 0; i < linhas; ++i)
        t += QStringLiteral(
                 "%1;%2;0;Mercadoria %3 da tabela;%4,%5;%6,%7;18,00;0,00;01/01/2026;30/06/2026;A1B2C3;26.1.A;IBPT\r\n")
                 .arg(10000000 + i * 3, 8, 10, QChar(u'0'))
                 .arg(i % 7 == 0 ? QStringLiteral("01") : QString())
                 .arg(i)
                 .arg(4 + i % 9)
                 .arg(i % 100, 2, 10, QChar(u'0'))
                 .arg(6 + i % 5)
                 .arg(i % 97, 2, 10, QChar(u'0'));
    return t;
}

int64_t BytesEscritos() {
    // Exists on Linux only; elsewhere the result is 0 and the bytes column shows 0. wchar counts
    // what the process passed to write calls, whether or not it reached the disk.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& linha : io.readAll().split('\n'))
        if (linha.startsWith("wchar:")) return linha.mid(6).trimmed().toLongLong();
    return 0;
}

int64_t PaginasEscritas(TConexao& monitor, int64_t anexo) {
    // A new transaction at each call, because the monitoring tables are a snapshot taken at the
    // first read within a transaction; a second read in the same one would give the same count.
    TTransacao tx = monitor.IniciarTransacao(TOpcoesTransacao::Leitura());
    const auto r =
        tx.ConsultarRegistro(QStringLiteral("select S.MON$PAGE_WRITES from MON$ATTACHMENTS A join MON$IO_STATS S "
                                            "on S.MON$STAT_ID = A.MON$STAT_ID where A.MON$ATTACHMENT_ID = :A"),
                             {{"A", anexo}});
    tx.Confirmar();
    return r ? r->Inteiro64(0) : 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int linhas = 25000;
    bool sincrona = true;
    QString scripts = QStringLiteral(KESTRO_SCRIPTS_PADRAO);
    const QStringList args = app.arguments();
    // Runs to the last argument, unlike a loop over pairs, since --sem-escrita-sincrona takes no
    // value. The other two test for theirs.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--linhas" && i + 1 < args.size())
            linhas = args[++i].toInt();
        else if (args[i] == u"--sem-escrita-sincrona")
            sincrona = false;
        else if (args[i] == u"--scripts" && i + 1 < args.size())
            scripts = args[++i];
    }

    QTemporaryDir pasta;
    TParametrosConexao p;
    p.Banco = pasta.filePath(QStringLiteral("bench.fdb"));
    TOpcoesCriacaoBanco criacao;
    criacao.EscritaSincrona = sincrona;
    TConexao::CriarBanco(p, criacao);
    TConexao conexao(p);
    conexao.Abrir();
    Migrar(conexao, scripts);
    // A second attachment for the monitoring queries, so that they don't add to the counters of
    // the attachment being measured.
    TConexao monitor(p);
    monitor.Abrir();
    int64_t anexo = 0;
    {
        TTransacao tx = conexao.IniciarTransacao(TOpcoesTransacao::Leitura());
        // This is the number that MON$ATTACHMENTS lists as MON$ATTACHMENT_ID, by which
        // PaginasEscritas finds the writer.
        anexo = tx.ConsultarValor(QStringLiteral("select CURRENT_CONNECTION from RDB$DATABASE")).ComoInteiro64();
        tx.Confirmar();
    }

    const QString arquivo = pasta.filePath(QStringLiteral("TabelaIBPTaxSP26.1.A.csv"));
    {
        // The inner scope closes the file, and so flushes it, before the reader opens it and
        // before the clock starts.
        QFile f(arquivo);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(Arquivo(linhas).toLatin1());
    }
    QElapsedTimer relogio;
    relogio.start();
    TKacIBPTax leitor;
    (void)leitor.AbrirTabela(arquivo);
    const TDadosTabelaIBPT tabela = ConverterTabelaIBPT(leitor);
    const double leituraMs = double(relogio.nsecsElapsed()) / 1e6;

    std::printf("escrita sincrona: %s; %zu linhas (%lld bytes)\n", sincrona ? "sim" : "nao", tabela.Itens.size(),
                (long long)QFileInfo(arquivo).size());
    std::printf("%-26s %10s %14s %16s\n", "etapa", "ms", "paginas (MON$)", "bytes/8192");
    std::printf("%-26s %10.1f %14s %16s\n", "leitura e conversao", leituraMs, "-", "-");
    for (const char* etapa : {"gravacao (tabela vazia)", "gravacao (sobre a mesma)"}) {
        // The byte counter is read last before the storing and first after it, with the monitor's
        // queries outside, so what those queries write in this process isn't charged to the table.
        const int64_t p0 = PaginasEscritas(monitor, anexo), b0 = BytesEscritos();
        relogio.restart();
        PersistirTabelaIBPT(conexao, tabela);
        const double ms = double(relogio.nsecsElapsed()) / 1e6;
        const int64_t b1 = BytesEscritos(), p1 = PaginasEscritas(monitor, anexo);
        // Adding half a page rounds to the nearest one: 20,000 bytes give 24,096 / 8,192 = 2
        // pages, and 12,288 also give 2.
        std::printf("%-26s %10.1f %14lld %16lld\n", etapa, ms, (long long)(p1 - p0),
                    (long long)((b1 - b0 + 4096) / 8192));
    }
    return 0;
}
