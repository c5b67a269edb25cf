#include "testsupport/cash/TerminalCaixaTeste.h"

#include <memory>

#include "cash/AberturaDiaFireDAC.h"
#include "cash/AberturaTurnoFireDAC.h"
#include "foundation/database/Transacao.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Caixa::Teste {

using namespace BancoDados;

Kestro::Teste::TModeloBanco ModeloEsquemaCaixa() {
    return Kestro::Teste::ModeloDeScripts(QStringLiteral("esquema"),
                                          Kestro::Teste::PastaFontes() + QStringLiteral("/foundation/schema/SCRIPTS"));
}

void CadastrarTerminalCaixa(const TParametrosConexao& banco, const TOpcoesTerminalCaixa& o) {
    TConexao conexao(banco);
    conexao.Abrir();
    TTransacao tx = conexao.IniciarTransacao();
    tx.Executar(QStringLiteral("update or insert into TB_ECF (ECF_ID, TIPO) values (:T, 'NFCE') matching (ECF_ID)"),
                {{"T", o.Terminal}});
    tx.Executar(QStringLiteral("update or insert into TB_ECF_CONFIGURACAO (ID_CONFIGURACAO, APP_TIPO, CONTROLAR_TURNO) "
                               "values (:T, 'NFCE', :C) matching (ID_CONFIGURACAO)"),
                {{"T", o.Terminal}, {"C", o.ControlaTurno ? "S" : "N"}});
    tx.Executar(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO, ABRIR_GAVETA) "
                               "select :F, 'DINHEIRO', 1, 'S' from RDB$DATABASE where not exists "
                               "(select 1 from TB_FINALIZADORA where ID_FINALIZADORA = :F)"),
                {{"F", o.FinalizadoraDinheiro}});
    tx.Executar(QStringLiteral("insert into TB_USUARIO (ID_USUARIO, NOME, TIPO, ATIVO) select :U, :N, 'O', 'S' "
                               "from RDB$DATABASE where not exists (select 1 from TB_USUARIO where ID_USUARIO = :U)"),
                {{"U", o.Operador}, {"N", QStringLiteral("OPERADOR %1").arg(o.Operador)}});
    tx.Confirmar();
}

TTerminalCaixaTeste PrepararTerminalCaixa(const TParametrosConexao& banco, const TOpcoesTerminalCaixa& o) {
    CadastrarTerminalCaixa(banco, o);
    auto conexao = std::make_shared<TConexao>(banco);
    conexao->Abrir();
    const QDateTime agora = o.Abertura;
    const auto relogio = [agora] { return agora; };

    TTerminalCaixaTeste t;
    t.Terminal = o.Terminal;
    t.FinalizadoraDinheiro = o.FinalizadoraDinheiro;
    t.Operador = o.Operador;
    t.Supervisor = o.Supervisor;
    if (!o.AbrirDia) return t;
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

} // namespace Kestro::PDV::Caixa::Teste
