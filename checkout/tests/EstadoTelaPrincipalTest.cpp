/*
 * Checks the rules that turn the till's state into what the main screen offers and says. The
 * command tests fill a set of facts, pass it to CalcularComandosTela and read the enabled flags it
 * returns. All but the closed-day test start from CaixaLivre and change only the facts in
 * question, so a flag that moves can be traced to them. The last two tests cover the notice and
 * indicator shown for the till, the certificate warning, the offline rule and the printer states.
 * Everything, today's date included, is passed in as an argument, so no window or database is
 * needed.
 */
#include <gtest/gtest.h>

#include "checkout/EstadoTelaPrincipal.h"

using namespace Kestro::PDV::Apresentacao;

namespace {

// An open day with an operator in and nothing else going on.
TFatosComandosTela CaixaLivre() {
    // Facts not set here keep the struct's defaults, and the tests count on those meaning no sale,
    // no lock, no shift control and nothing pending.
    TFatosComandosTela f;
    f.DiaAberto = true;
    f.PossuiOperador = true;
    f.AceitaOrigem = true;
    f.NFCeHabilitada = true;
    f.UsaRetaguarda = true;
    f.TEFDisponivel = true;
    return f;
}

TEST(ComandosTela, CaixaLivreComOperador) {
    const TComandosTela c = CalcularComandosTela(CaixaLivre());
    // A chain of && under EXPECT_TRUE needs every flag on, and a chain of || under EXPECT_FALSE
    // needs every flag off. With && in the second form, a single disabled command would be enough
    // to pass.
    EXPECT_TRUE(c.CupomAbrirFechar && c.CancelarCupom && c.RegistrarDAV && c.RegistrarPreVenda);
    EXPECT_TRUE(c.FecharPrograma && c.BloquearPdv && c.MenuFiscal && c.TEFAdministracao && c.AtualizarDadosPDV);
    EXPECT_TRUE(c.CaixaSangria && c.CaixaSuprimento && c.FecharDia && c.OperadorEntrarSair);
    EXPECT_FALSE(c.CancelarItem || c.DescontoItemVendido || c.RepetirUltimoItem) << "no sale open";
    EXPECT_FALSE(c.AbrirDia);
    EXPECT_EQ(c.LegendaAbrirDia, QStringLiteral("Abertura do dia"));
}

// The lock outranks the open day and the operator, which both stay true here.
TEST(ComandosTela, PDVBloqueadoDesligaVendaProdutoClienteEOpcoes) {
    TFatosComandosTela f = CaixaLivre();
    f.Bloqueado = true;
    const TComandosTela c = CalcularComandosTela(f);
    EXPECT_FALSE(c.CupomAbrirFechar || c.CancelarCupom || c.RegistrarDAV || c.RegistrarPreVenda);
    EXPECT_FALSE(c.ProcurarProduto || c.ProcurarCliente || c.ConsultarProdutoTela || c.Opcoes);
    EXPECT_FALSE(c.CaixaSangria || c.OperadorEntrarSair || c.FecharDia || c.TEFAdministracao);
    EXPECT_TRUE(c.MenuFiscal) << "the fiscal menu still follows the NFC-e mode";
    EXPECT_TRUE(c.BloquearPdv && c.FecharPrograma);
}

TEST(ComandosTela, DiaAnteriorPendente) {
    TFatosComandosTela f = CaixaLivre();
    f.DiaAnteriorPendente = true;
    f.PossuiOperador = false;
    const TComandosTela c = CalcularComandosTela(f);
    EXPECT_FALSE(c.CupomAbrirFechar);
    EXPECT_TRUE(c.FecharDia) << "closing the stale day needs no operator without shift control";
    EXPECT_FALSE(c.OperadorEntrarSair) << "DAP without an operator";
    // Only the operator changes between the two calculations, so the operator alone enables the
    // command while the earlier day is pending.
    f.PossuiOperador = true;
    EXPECT_TRUE(CalcularComandosTela(f).OperadorEntrarSair);
}

// Walks one set of facts through three stages: shift open with an operator, shift open without
// one, and no shift. Under shift control the operator must leave before the shift or the day can
// be closed, whereas the free till above closes its day with the operator in.
TEST(ComandosTela, ControleDeTurno) {
    TFatosComandosTela f = CaixaLivre();
    f.ControlaTurno = true;
    f.TurnoAberto = 4;
    TComandosTela c = CalcularComandosTela(f);
    EXPECT_FALSE(c.FecharTurno) << "operator in";
    EXPECT_FALSE(c.FecharDia) << "operator in";
    EXPECT_FALSE(c.AbrirDia);
    EXPECT_TRUE(c.ExibirTurnoAtual && c.ExibirConsultaTurnos && c.OperadorEntrarSair);
    EXPECT_EQ(c.LegendaAbrirDia, QStringLiteral("Abertura do Turno"));

    f.PossuiOperador = false;
    c = CalcularComandosTela(f);
    EXPECT_TRUE(c.FecharTurno && c.FecharDia);
    EXPECT_FALSE(c.CaixaSangria);

    // Zero means no shift is open. The day is still open, so AbrirDia here serves the shift, and
    // no operator can enter until that is done.
    f.TurnoAberto = 0;
    c = CalcularComandosTela(f);
    EXPECT_TRUE(c.AbrirDia) << "opens the shift";
    EXPECT_FALSE(c.OperadorEntrarSair || c.FecharTurno || c.ExibirTurnoAtual);
}

TEST(ComandosTela, VendaAbertaEOrigens) {
    TFatosComandosTela f = CaixaLivre();
    f.CupomAberto = true;
    f.CaixaOcupado = true;
    f.AceitaOrigem = false;
    TComandosTela c = CalcularComandosTela(f);
    EXPECT_TRUE(c.CancelarItem && c.DescontoItemVendido && c.RepetirUltimoItem && c.CupomAbrirFechar);
    EXPECT_FALSE(c.FecharPrograma || c.BloquearPdv || c.TEFAdministracao);
    EXPECT_FALSE(c.RegistrarDAV) << "a sale in payment takes no origin";
    EXPECT_FALSE(c.CaixaSangria || c.FecharDia || c.FlashMovimento || c.ReimprimirFechamentoDia || c.AbrirDia);
    EXPECT_FALSE(c.OperadorEntrarSair) << "an occupied cash register keeps its operator";

    // The sale now accepts an origin again, so the import in progress is what keeps the command
    // off.
    f.AceitaOrigem = true;
    f.ImportandoOrigem = true;
    EXPECT_FALSE(CalcularComandosTela(f).RegistrarPreVenda);

    // Starts over from the free till so that the sale's facts don't leak into this case. Unlike
    // Bloqueado, this lock leaves the product search and the options available.
    f = CaixaLivre();
    f.BloqueiaComandos = true;
    c = CalcularComandosTela(f);
    EXPECT_FALSE(c.CupomAbrirFechar || c.TEFAdministracao || c.CaixaSangria);
    EXPECT_TRUE(c.ProcurarProduto && c.Opcoes);
    f = CaixaLivre();
    f.ImprimindoFechamento = true;
    EXPECT_FALSE(CalcularComandosTela(f).ReimprimirFechamentoDia);
}

// The integration's lock leaves the till only the end of the sale it already had open.
TEST(ComandosTela, TravaDaIntegracaoDeixaSoTerminarAVendaJaAberta) {
    TFatosComandosTela f = CaixaLivre();
    f.BloqueiaComandos = true;
    f.CupomAberto = f.CaixaOcupado = true;
    TComandosTela c = CalcularComandosTela(f);
    EXPECT_TRUE(c.CupomAbrirFechar && c.CancelarCupom) << "paid, cancelled and closed at the till";
    EXPECT_FALSE(c.CancelarItem || c.DescontoItemVendido || c.RepetirUltimoItem || c.RegistrarDAV ||
                 c.RegistrarPreVenda || c.TEFAdministracao || c.FecharPrograma);

    // Same lock with no sale open: the two commands allowed above go off, so they were owed to the
    // sale and not to the lock.
    f.CupomAberto = f.CaixaOcupado = false;
    c = CalcularComandosTela(f);
    EXPECT_FALSE(c.CupomAbrirFechar || c.CancelarCupom) << "no new sale, no history cancellation";

    f.CupomAberto = f.CaixaOcupado = true;
    f.Bloqueado = true;
    c = CalcularComandosTela(f);
    EXPECT_FALSE(c.CupomAbrirFechar || c.CancelarCupom) << "the operator's own lock still holds";
}

TEST(ComandosTela, DiaFechadoSoAbreODia) {
    // Built from the defaults and not from CaixaLivre, so neither a day nor an operator is
    // present.
    TFatosComandosTela f;
    f.NFCeHabilitada = false;
    const TComandosTela c = CalcularComandosTela(f);
    EXPECT_TRUE(c.AbrirDia && c.FecharPrograma && c.ProcurarProduto && c.ReimprimirFechamentoDia);
    EXPECT_FALSE(c.MenuFiscal || c.CupomAbrirFechar || c.FecharDia || c.OperadorEntrarSair || c.AtualizarDadosPDV);
}

TEST(AvisoCaixaSemCupom, PrimeiraLinhaQueVale) {
    const QDate hoje(2026, 3, 20), ontem(2026, 3, 19);
    struct Caso {
        bool l, dap, da, po;
        QDate movimento;
        TAvisoCaixaSemCupom esperado;
    };
    const QString marrom = QStringLiteral("#864F2E");
    // Rows follow the order of precedence: the first has every flag set and must still give the
    // lock's notice, and the second puts the pending day ahead of the missing operator. With all
    // flags off the movement date decides: today's date means the day is already closed, while an
    // earlier or null date asks for the day to be opened.
    const Caso casos[] = {
        {true, true, true, true, ontem, {"PDV bloqueado", "", "#A4263C", ""}},
        {false,
         true,
         true,
         false,
         ontem,
         {"Fechamento do dia pendente", "Confira o movimento de 19/03/2026 e feche o dia antes de novas vendas.",
          marrom, "FECHAMENTO DO DIA PENDENTE"}},
        {false, false, true, true, hoje, {"Caixa livre", "Pode iniciar outra venda.", "#216047", ""}},
        {false, false, true, false, hoje, {"Caixa fechado", "Entre com um operador para iniciar.", marrom, ""}},
        {false,
         false,
         false,
         false,
         ontem,
         {"Abra o dia", "Efetue a abertura do dia para iniciar as vendas.", marrom, "Efetue a abertura do dia"}},
        {false,
         false,
         false,
         false,
         QDate(),
         {"Abra o dia", "Efetue a abertura do dia para iniciar as vendas.", marrom, "Efetue a abertura do dia"}},
        {false, false, false, false, hoje, {"Dia fechado", "", marrom, "DIA FECHADO"}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ClassificarCaixaSemCupom(c.l, c.dap, c.da, c.po, c.movimento, hoje), c.esperado)
            << c.esperado.Titulo.toStdString();

    // A false first flag gives "Caixa fechado" even when the second is set. The second then
    // outranks the third, which only tells an open till from one without an operator.
    EXPECT_EQ(SituacaoIndicadorCaixa(false, true, true), QStringLiteral("Caixa fechado"));
    EXPECT_EQ(SituacaoIndicadorCaixa(true, true, true), QStringLiteral("PDV bloqueado"));
    EXPECT_EQ(SituacaoIndicadorCaixa(true, false, true), QStringLiteral("Caixa aberto"));
    EXPECT_EQ(SituacaoIndicadorCaixa(true, false, false), QStringLiteral("Sem operador"));
}

TEST(TextosTelaPrincipal, CertificadoModoOfflineEImpressora) {
    // The warning starts at exactly 30 days, uses the singular for 1, and treats 0 as already
    // expired.
    EXPECT_EQ(TextoAvisoCertificado(31), QString());
    EXPECT_EQ(TextoAvisoCertificado(30), QStringLiteral("CERTIFICADO DIGITAL VENCE EM 30 DIAS. EFETUE A RENOVACAO."));
    EXPECT_EQ(TextoAvisoCertificado(1), QStringLiteral("CERTIFICADO DIGITAL VENCE EM 1 DIA. EFETUE A RENOVACAO."));
    EXPECT_EQ(TextoAvisoCertificado(0), QStringLiteral("CERTIFICADO DIGITAL VENCIDO. RENOVE EM /CONFIG."));
    EXPECT_EQ(TextoAvisoCertificado(-3), QStringLiteral("CERTIFICADO DIGITAL VENCIDO. RENOVE EM /CONFIG."))
        << "a certificate past its date is expired, not due in -3 days";

    // The first flag wins even with the other two set; the other calls set at most one flag each.
    EXPECT_EQ(RegraModoOffline(true, true, true), TRegraModoOffline::roDesabilitarPorREST);
    EXPECT_EQ(RegraModoOffline(false, true, false), TRegraModoOffline::roForcadoOffline);
    EXPECT_EQ(RegraModoOffline(false, false, true), TRegraModoOffline::roEmOffline);
    EXPECT_EQ(RegraModoOffline(false, false, false), TRegraModoOffline::roNada);

    // The whole text matters, not its beginning: "Sem papel" and "Sem resposta" are faults, while
    // "Sem leitura" and "Sem teste" are not.
    for (const char* t : {"Sem papel", "Pouco papel", "Tampa aberta", "Offline", "Erro", "Sem resposta"})
        EXPECT_TRUE(ImpressoraEmFalha(QString::fromUtf8(t))) << t;
    for (const char* t : {"Imprimindo", "Pronta", "Sem leitura", "Sem teste", "Sem config."})
        EXPECT_FALSE(ImpressoraEmFalha(QString::fromUtf8(t))) << t;
}

} // namespace
