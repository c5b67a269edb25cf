// The cash register's roads killed at every crash point they pass, in turn:
// the day's and the shift's openings and closings with the shift's fund
// receipt and the day's report, and a customer receipt's reservation, print
// and conclusion. After each kill the program's start (the dead copy's
// receipts: uncertain if it was printing them, printed if it never did)
// settles what was left, a person takes the way out of what remains (killed
// in its turn too), and every end is judged against what reached the
// printer; a DAV's print the same way.
#include <gtest/gtest.h>

#include <QJsonObject>

#include "cash/tests/CaixaEstradaTeste.h"
#include "foundation/database/Transacao.h"
#include "testsupport/EstradaPontosFalha.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/printing/PerifericoTeste.h"

namespace Kestro::PDV::Caixa::Teste {
namespace {

using Kestro::Teste::TExecucaoArmada;
using Kestro::Teste::TSaidaEstado;

class TMundoCaixa : public Kestro::Teste::IMundoEstrada {
public:
    explicit TMundoCaixa(QString modo)
        : FModo(std::move(modo)), FBanco(Kestro::Teste::TBancoTeste::Novo(ModeloEsquemaCaixa())),
          FParametros(Kestro::Teste::ServidorFirebirdTeste().Parametros(FBanco.Caminho())), FPorta(FImpressora.Porta()),
          FCaixa(FacadeCaixaTeste(FParametros, FPorta, OpcoesEstradaCaixa())) {
        // A ready printer: its status proves each receipt.
        Impressao::Teste::ResponderEpsonPronta(FImpressora);
        TOpcoesTerminalCaixa o = OpcoesEstradaCaixa();
        if (FModo != u"dia_turno") {
            o.AbrirDia = true;
            (void)PrepararTerminalCaixa(FParametros, o);
        } else {
            CadastrarTerminalCaixa(FParametros, o);
        }
    }
    // Another process's world: its database on the loopback server and its printer.
    explicit TMundoCaixa(const QJsonObject& d)
        : FModo(d.value(QStringLiteral("modo")).toString()),
          FBanco(Kestro::Teste::TBancoTeste::Existente(d.value(QStringLiteral("banco")).toString())),
          FParametros(Kestro::Teste::ServidorFirebirdTeste().Parametros(FBanco.Caminho())),
          FPorta(d.value(QStringLiteral("impressora")).toString()),
          FCaixa(FacadeCaixaTeste(FParametros, FPorta, OpcoesEstradaCaixa())) {}
    QJsonObject Descricao() override {
        return {{QStringLiteral("modo"), FModo},
                {QStringLiteral("banco"), FBanco.Caminho()},
                {QStringLiteral("impressora"), FPorta}};
    }

    TExecucaoArmada Percorrer(const QString& ponto) override {
        return Kestro::Teste::ExecutarComPontoFalha(QStringLiteral("kestro_cash_interrompido"),
                                                    {FParametros.Banco, FPorta, FModo}, ponto,
                                                    {Kestro::Teste::SenhaParaAjudante(FParametros)});
    }
    // The program's start, its single-instance guard proving the dead copy gone.
    void Reiniciar() override { (void)FCaixa.RetomarComprovantesNaPartida(false); }
    QString Rodada() override {
        return QStringLiteral("%1|%2|%3").arg(Lista("select list(IMPRESSAO) from TB_PDV_CAIXA"),
                                               Lista("select list(coalesce(IMPRESSAO, '-')) from TB_PDV_DIA_FECHAMENTO"))
            .arg(Impresso().size());
    }
    // What the person is told: the customer-account screen lists a receipt
    // not printed; a day closed without its report printed.
    QString Estado() override {
        const QString dav = Lista("select ESTADO from TB_PDV_DAV_IMPRESSAO");
        if (!dav.isEmpty() && dav != u"IMPRESSA") return QStringLiteral("caixa.dav.") + dav.toLower();
        const QString recibo = Lista("select IMPRESSAO from TB_PDV_CAIXA where TIPO = 'NF'");
        if (!recibo.isEmpty() && recibo != u"IMPRESSA") return QStringLiteral("caixa.recebimento.") + recibo.toLower();
        if (Lista("select list(IMPRESSAO) from TB_PDV_CAIXA where TIPO <> 'NF' and IMPRESSAO <> 'IMPRESSA'") != u"")
            return QStringLiteral("caixa.comprovante_nao_impresso");
        if (Contar("TB_PDV_DIA_FECHAMENTO where IMPRESSAO is null or IMPRESSAO <> 'IMPRESSA'") > 0)
            return QStringLiteral("caixa.fechamento_dia.sem_relatorio");
        return {};
    }
    // Each opening, closing and operation stored once.
    QStringList Invariantes() override {
        QStringList f;
        for (const char* t : {"TB_PDV_DIA", "TB_PDV_TURNO", "TB_PDV_CAIXA", "TB_PDV_DIA_FECHAMENTO",
                              "TB_PDV_TURNO_FECHAMENTO", "TB_PDV_DAV_IMPRESSAO"})
            if (const int n = Contar(QString::fromLatin1(t)); n > 1) f << QStringLiteral("%1 linhas em %2").arg(n).arg(t);
        return f;
    }
    // Against the printer: nothing recorded as printed that never reached it.
    QStringList FinsErrados() override {
        QStringList f;
        const QByteArray papel = Impresso();
        if (Contar("TB_PDV_CAIXA where TIPO = 'NF' and IMPRESSAO = 'IMPRESSA'") > 0 &&
            !papel.contains(TextoRecebimentoEstrada.toLatin1()))
            f << QStringLiteral("recibo do cliente marcado impresso que a impressora nao recebeu");
        if (Contar("TB_PDV_CAIXA where TIPO <> 'NF' and IMPRESSAO = 'IMPRESSA'") > 0 && !papel.contains("SUPRIMENTO"))
            f << QStringLiteral("comprovante do fundo marcado impresso que a impressora nao recebeu");
        if (Contar("TB_PDV_DAV_IMPRESSAO where ESTADO = 'IMPRESSA'") > 0 && !papel.contains(TextoDAVEstrada.toLatin1()))
            f << QStringLiteral("DAV marcado impresso que a impressora nao recebeu");
        const QString relatorio = Lista("select RELATORIO from TB_PDV_DIA_FECHAMENTO where IMPRESSAO = 'IMPRESSA'");
        if (!relatorio.isEmpty() && !papel.contains(relatorio.section(u'\n', 1, 1).trimmed().toLatin1()))
            f << QStringLiteral("relatorio do fechamento marcado impresso que a impressora nao recebeu");
        return f;
    }

    // "Contas a receber": the supervisor reprints the receipt the list shows pending.
    void ReimprimirRecibo() {
        const QList<TOperacaoCaixa> pendentes = FCaixa.RecebimentosPendentes(42);
        if (pendentes.size() != 1) throw Kestro::Exception(QStringLiteral("recibo pendente nao listado"));
        (void)FCaixa.Executar(pendentes.front().Pedido, true, true);
    }
    // "Reimprimir fechamento do dia", the supervisor confirming.
    void ReimprimirFechamento() {
        if (!FCaixa.ReimprimirFechamentoDia([] { return true; }))
            throw Kestro::Exception(QStringLiteral("reimpressao recusada"));
    }
    // The DAV's print again: its own print while none was made, else the
    // supervisor's explicit copy once the paper was checked.
    void ImprimirDAV(bool copia) {
        (void)FCaixa.ImprimirDAV(DAVEstrada, TextoDAVEstrada, copia);
        if (Lista("select ESTADO from TB_PDV_DAV_IMPRESSAO") != u"IMPRESSA")
            throw Kestro::Exception(QStringLiteral("impressao do DAV nao concluida: ") +
                                    Lista("select ERRO from TB_PDV_DAV_IMPRESSAO"));
    }
    QStringList ConferirDAV() {
        if (Lista("select ESTADO from TB_PDV_DAV_IMPRESSAO") != u"IMPRESSA" ||
            !Impresso().contains(TextoDAVEstrada.toLatin1()))
            return {QStringLiteral("o DAV nao saiu impresso")};
        return {};
    }
    QStringList ConferirRecibo() {
        if (Lista("select IMPRESSAO from TB_PDV_CAIXA where TIPO = 'NF'") != u"IMPRESSA" ||
            Impresso().count(TextoRecebimentoEstrada.toLatin1()) < 2)
            return {QStringLiteral("o recibo nao saiu impresso nas duas vias")};
        return {};
    }
    QStringList ConferirFechamento() {
        if (Contar("TB_PDV_DIA_FECHAMENTO where IMPRESSAO = 'IMPRESSA'") != 1)
            return {QStringLiteral("o relatorio do fechamento nao saiu impresso")};
        return {};
    }

private:
    QByteArray Impresso() { return FImpressora.Recebido(); }
    QString Lista(const char* sql) {
        BancoDados::TConexao c(FParametros);
        c.Abrir();
        BancoDados::TTransacao tx = c.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        const BancoDados::TValor v = tx.ConsultarValor(QString::fromLatin1(sql));
        return v.Nulo() ? QString() : v.ComoTexto().trimmed();
    }
    int Contar(const QString& tabelaEFiltro) {
        return Lista(("select count(*) from " + tabelaEFiltro).toLatin1().constData()).toInt();
    }

    QString FModo;
    Impressao::Teste::TImpressoraTcpTeste FImpressora;
    Kestro::Teste::TBancoTeste FBanco;
    BancoDados::TParametrosConexao FParametros;
    QString FPorta; // the printer the program prints on (another process's, when taken over)
    TMovimentacoesCaixaPDV FCaixa;
};

std::vector<TSaidaEstado<TMundoCaixa>> SaidasCaixa() {
    const QString papel = QStringLiteral("senha do supervisor; o papel conferido");
    std::vector<TSaidaEstado<TMundoCaixa>> s;
    for (const char* estado : {"caixa.recebimento.pendente", "caixa.recebimento.incerta"})
        s.push_back({QString::fromLatin1(estado),
                     QStringLiteral("Contas a receber de cliente: reimprimir o recibo pendente (supervisor)"), papel,
                     [](TMundoCaixa& m) { m.ReimprimirRecibo(); },
                     QStringLiteral("o recibo do cliente impresso nas duas vias"),
                     [](TMundoCaixa& m) { return m.ConferirRecibo(); }});
    s.push_back({QStringLiteral("caixa.dav.pendente"), QStringLiteral("Imprimir o DAV outra vez"),
                 QStringLiteral("nenhuma"), [](TMundoCaixa& m) { m.ImprimirDAV(false); },
                 QStringLiteral("o DAV impresso uma vez"), [](TMundoCaixa& m) { return m.ConferirDAV(); }});
    s.push_back({QStringLiteral("caixa.dav.incerta"),
                 QStringLiteral("Copia explicita do DAV (supervisor), o papel conferido"), papel,
                 [](TMundoCaixa& m) { m.ImprimirDAV(true); }, QStringLiteral("o DAV impresso"),
                 [](TMundoCaixa& m) { return m.ConferirDAV(); }});
    s.push_back({QStringLiteral("caixa.fechamento_dia.sem_relatorio"),
                 QStringLiteral("Reimprimir fechamento do dia (supervisor)"), QStringLiteral("senha do supervisor"),
                 [](TMundoCaixa& m) { m.ReimprimirFechamento(); },
                 QStringLiteral("o relatorio do fechamento impresso"),
                 [](TMundoCaixa& m) { return m.ConferirFechamento(); }});
    return s;
}

} // namespace

// Each road of the cash register, its ways out killed in turn too.
void PercorrerCaixa(const char* estrada, const char* modo, bool inteira = false) {
    Kestro::Teste::ExigirSemFalhas(Kestro::Teste::PercorrerEmCadaPonto<TMundoCaixa>(
        QString::fromLatin1(estrada), [modo] { return std::make_unique<TMundoCaixa>(QString::fromLatin1(modo)); },
        SaidasCaixa(), inteira, [](const QJsonObject& d) { return std::make_unique<TMundoCaixa>(d); }));
}

TEST(EstradaPontosFalha, CaixaDiaETurno) { PercorrerCaixa("caixa.dia_turno", "dia_turno"); }

TEST(EstradaPontosFalha, CaixaRecebimento) { PercorrerCaixa("caixa.recebimento", "recebimento"); }

// A DAV printed once, run whole: killed after its bytes left, the next start
// makes the print uncertain at once and the supervisor's explicit copy
// prints it.
TEST(EstradaPontosFalha, CaixaDAV) { PercorrerCaixa("caixa.dav", "dav", true); }

} // namespace Kestro::PDV::Caixa::Teste
