/*
 * Brings a terminal to the point where cash movements can be made, then builds the facade that
 * makes them. PrepararTerminalCaixa registers the terminal and opens the day and the shift through
 * the program's stores; FacadeCaixaTeste neither registers nor opens anything, so it relies on
 * that having been done. Both should get the same options, because the facade takes terminal,
 * operator and shift control from them and looks up just the open shift in the database.
 */
#include "testsupport/cash/TerminalCaixaTeste.h"

#include <cstdio>
#include <memory>

#include "cash/AberturaDiaFireDAC.h"
#include "cash/AberturaTurnoFireDAC.h"
#include "cash/ImpressoraCaixa.h"
#include "cash/PersistenciaOperacoesFireDAC.h"
#include "printing/PosPrinter.h"
#include "foundation/database/Transacao.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Caixa::Teste {

using namespace BancoDados;

Kestro::Teste::TModeloBanco ModeloEsquemaCaixa() {
    return Kestro::Teste::ModeloDeScripts(QStringLiteral("esquema"),
                                          Kestro::Teste::PastaFontes() + QStringLiteral("/foundation/schema/SCRIPTS"));
}

// Can be called again for the same terminal. The terminal and its configuration are rewritten, so
// a second call may switch shift control on or off, while a payment form or operator already there
// keeps its data. The supervisor gets no row here.
void CadastrarTerminalCaixa(const TParametrosConexao& banco, const TOpcoesTerminalCaixa& o) {
    TConexao conexao(banco);
    conexao.Abrir();
    TTransacao tx = conexao.IniciarTransacao();
    tx.Executar(QStringLiteral("update or insert into TB_ECF (ECF_ID, TIPO) values (:T, 'NFCE') matching (ECF_ID)"),
                {{"T", o.Terminal}});
    tx.Executar(QStringLiteral("update or insert into TB_ECF_CONFIGURACAO (ID_CONFIGURACAO, APP_TIPO, CONTROLAR_TURNO) "
                               "values (:T, 'NFCE', :C) matching (ID_CONFIGURACAO)"),
                {{"T", o.Terminal}, {"C", o.ControlaTurno ? "S" : "N"}});
    // RDB$DATABASE is Firebird's one-row system table, so the select yields one row to insert, or
    // none when the id already exists.
    tx.Executar(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO, ABRIR_GAVETA) "
                               "select :F, 'DINHEIRO', 1, 'S' from RDB$DATABASE where not exists "
                               "(select 1 from TB_FINALIZADORA where ID_FINALIZADORA = :F)"),
                {{"F", o.FinalizadoraDinheiro}});
    tx.Executar(QStringLiteral("insert into TB_USUARIO (ID_USUARIO, NOME, TIPO, ATIVO) select :U, :N, 'O', 'S' "
                               "from RDB$DATABASE where not exists (select 1 from TB_USUARIO where ID_USUARIO = :U)"),
                {{"U", o.Operador}, {"N", QStringLiteral("OPERADOR %1").arg(o.Operador)}});
    tx.Confirmar();
}

// The returned record holds what the stores answered, not just what was asked: the operator and
// supervisor start from the options and are replaced by those of the opening.
TTerminalCaixaTeste PrepararTerminalCaixa(const TParametrosConexao& banco, const TOpcoesTerminalCaixa& o) {
    CadastrarTerminalCaixa(banco, o);
    auto conexao = std::make_shared<TConexao>(banco);
    conexao->Abrir();
    const QDateTime agora = o.Abertura;
    // The stores get a clock stopped at o.Abertura, so the day and shift do not depend on when the
    // test runs.
    const auto relogio = [agora] { return agora; };

    TTerminalCaixaTeste t;
    t.Terminal = o.Terminal;
    t.FinalizadoraDinheiro = o.FinalizadoraDinheiro;
    t.Operador = o.Operador;
    t.Supervisor = o.Supervisor;
    // Without a day there can be no shift either: the terminal is registered, Dia stays invalid
    // and Turno stays 0.
    if (!o.AbrirDia) return t;
    // The first argument is built from terminal and date, by default "DIA-3-20260320". The shift's
    // below goes down to the second, "TURNO-3-20260320080000", so an Abertura one hour later
    // repeats the day's text but not the shift's.
    const TPedidoAberturaDia dia =
        TPedidoAberturaDia::Criar(QStringLiteral("DIA-%1-%2").arg(o.Terminal).arg(agora.toString(u"yyyyMMdd")), {},
                                  o.Terminal, o.Operador, o.Supervisor, o.FundoDia, o.ControlaTurno,
                                  [&] { return o.FinalizadoraDinheiro; });
    const TAberturaDia aberto = TArmazenamentoAberturaDiaFireDAC(conexao, relogio).Abrir(dia);
    t.IDAbertura = aberto.ID;
    t.IDFundoDia = aberto.IDOperacaoFundo;
    t.Dia = aberto.DataMovimento;
    t.Operador = aberto.Operador;
    t.Supervisor = aberto.Supervisor;
    // This comes after the day's opening, on the same connection.
    if (o.ControlaTurno && o.AbrirTurno) {
        const TPedidoAberturaTurno turno = TPedidoAberturaTurno::Criar(
            QStringLiteral("TURNO-%1-%2").arg(o.Terminal).arg(agora.toString(u"yyyyMMddHHmmss")), {}, o.Estacao,
            o.Terminal, o.Operador, o.Supervisor, o.FundoTurno, o.FinalizadoraDinheiro);
        const TAberturaTurno aberta = TArmazenamentoAberturaTurnoFireDAC(conexao, relogio).Abrir(turno);
        t.Turno = aberta.Numero;
        t.IDTurno = aberta.ID;
        t.IDFundoTurno = aberta.IDOperacaoFundo;
        t.Operador = aberta.Operador;
    }
    return t;
}

TMovimentacoesCaixaPDV FacadeCaixaTeste(const TParametrosConexao& banco, const QString& portaImpressora,
                                        const TOpcoesTerminalCaixa& o) {
    auto impressora = std::make_shared<Impressao::TKacPosPrinter>();
    impressora->SetModelo(Impressao::ppEscPosEpson);
    impressora->SetPorta(portaImpressora);
    impressora->ControlePorta = true;
    impressora->LinhasEntreCupons = 0;
    // The printer's clock is simulated: waiting adds to a counter and reading the time returns it.
    // After a wait of 200 ms AgoraMs has advanced by 200 at once, so timeouts still run out
    // without the test sleeping. Both lambdas share ownership of the counter, which outlives this
    // function.
    auto agora = std::make_shared<qint64>(0);
    impressora->Relogio.Esperar = [agora](int ms) { *agora += ms; };
    impressora->Relogio.AgoraMs = [agora] { return *agora; };
    const auto valor = [banco](const QString& sql, int terminal) {
        TConexao c(banco);
        c.Abrir();
        TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
        return tx.ConsultarValor(sql, {{"T", terminal}});
    };
    const auto relatar = [](const QString& t) { std::fprintf(stderr, "%s\n", t.toUtf8().constData()); };
    TDependenciasOperacoesCaixa d;
    // The options are captured by value because the facade outlives this call, and o may be the
    // temporary of the default argument.
    d.LerTerminal = [t = o.Terminal] { return t; };
    d.Operador = [op = o.Operador] { return op; };
    d.Supervisor = [s = o.Supervisor] { return s; };
    // Asked of the database at every call, so a shift opened or closed after the facade was built
    // is noticed. coalesce turns the null of an empty max into 0 when no shift is open; with
    // several open, the highest ID wins.
    d.TurnoAberto = [valor, t = o.Terminal] {
        return valor(QStringLiteral("select coalesce(max(ID), 0) from TB_CAIXA_TURNO where CAIXA_ID = :T and "
                                    "DTHR_FECHAMENTO is null"),
                     t)
            .ComoInteiro();
    };
    d.ControlaTurno = [c = o.ControlaTurno] { return c; };
    d.LerColunasImpressao = [] { return 48; };
    d.CorteParcial = [] { return false; };
    d.ImpressoraCortaPapel = [] { return false; };
    // Resolves "Dinheiro" in upper or lower case; another name gives 0.
    d.Finalizadora = [f = o.FinalizadoraDinheiro](const QString& nome) {
        return nome.compare(QLatin1String("Dinheiro"), Qt::CaseInsensitive) == 0 ? f : 0;
    };
    d.AtualizarOperador = [](int) {};
    d.RecarregarMovimentos = [] {};
    // Each receipt gets a new wrapper with its own copies count and tags, around the one printer
    // configured above.
    d.CriarImpressora = [impressora](int vias, bool tags) -> std::shared_ptr<IImpressoraOperacoesCaixa> {
        return std::make_shared<TImpressoraCaixaKac>(impressora, vias, tags);
    };
    // The persistence receives a way to make connections rather than a connection, so none is
    // shared with the test.
    d.CriarPersistencia = [banco] {
        return CriarPersistenciaOperacoesCaixa([banco] { return TConexao(banco); }, {});
    };
    d.LerEstacao = [e = o.Estacao] { return e; };
    d.GravarLog = relatar;
    d.ExibirAviso = [relatar](const QString& titulo, const QString& texto) { relatar(titulo + u'|' + texto); };
    return TMovimentacoesCaixaPDV(d);
}

} // namespace Kestro::PDV::Caixa::Teste
