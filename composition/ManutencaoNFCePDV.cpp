/*
 * Builds the set of closures through which the NFC-e maintenance screen reaches the rest of the
 * program, and opens that screen. Most closures only forward to the data module or to a fiscal
 * query; the longer flows, reprinting a non-fiscal receipt and releasing a fiscal block, are
 * functions of their own. Lists and lookups run on the shared dataset connection, while reading a
 * coupon's XML and handling the block use a separate short-lived one. Values such as terminal,
 * operator and environment are read at each call, so the screen follows changes made while it is
 * open.
 */
#include "composition/ManutencaoNFCePDV.h"

#include <QApplication>

#include "checkout/TelaPrincipal.h"
#include "composition/CancelamentoComercialVenda.h"
#include "composition/Indisponivel.h"
#include "composition/InutilizacaoNFCePDV.h"
#include "composition/ModuloPDV.h"
#include "composition/TelaCancelamentoHistoricoPDV.h"
#include "fiscal_maintenance/telas/TelaRelatorioNFCe.h"
#include "foundation/config/CodificacaoTexto.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/messages/Control.h"
#include "foundation/messages/MensagensPDV.h"
#include "foundation/startup/DtmConexao.h"
#include "nfce/emission/calendar/CalendarioFiscal.h"
#include "nfce/queue/FilaFiscal.h"
#include "nfce/legacy/ConsultaFiscalNFCe.h"
#include "nfce/legacy/OperacoesNFCeLegada.h"
#include "nfce/pending/ConferenciaRestauracaoNFCe.h"
#include "nfce/pending/telas/TelaConferenciaRestauracaoNFCe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "printing/PosPrinter.h"
#include "sale/Venda.h"

namespace Kestro::PDV::Composicao {

using Fiscal::Manutencao::TContextoTelaManutencaoNFCe;
using Infraestrutura::TDtmConexao;
using Mensagens::TMensagemControl;

namespace {

// The connection still belongs to the connection module; callers borrow it for one call. A missing
// one becomes an exception here, so the closures need no null test.
BancoDados::TConexao& Compartilhada(TDtmConexao& banco) {
    BancoDados::TConexao* c = banco.ConexaoDatasets();
    if (!c) throw EInvalidOpException(QStringLiteral("Conexao local indisponivel"));
    return *c;
}

// A connection of its own, freed when the closure ends in any way.
BancoDados::TConexao Nova(TDtmConexao& banco) {
    // Should opening fail, the exception destroys this local object and the caller receives no
    // half-open connection.
    BancoDados::TConexao c = banco.CriarConexaoLocal();
    c.Abrir();
    return c;
}

int Ambiente(TDtmPDV& pdv) { return pdv.KacNFe().Configuracoes().WebServices().AmbienteCodigo(); }

// Returns the supervisor's code, or 0 both when validation is refused and when it succeeds without
// a supervisor object, so a caller cannot tell these two apart.
int Supervisor(TDtmConexao& banco) {
    if (!banco.ValidarSupervisorObrigatorio()) return 0;
    return banco.Supervisor() ? banco.Supervisor()->Codigo() : 0;
}

// With a sale id, the receipt is rebuilt from the stored sale and texto is ignored. Without one,
// the historic text itself is printed, provided it is a receipt and not a fiscal XML.
void ImprimirNaoFiscalPDV(TDtmPDV& pdv, const QString& venda, const QString& texto) {
    if (!venda.isEmpty()) {
        pdv.ImprimirComprovanteRetaguarda(pdv.VendasComerciais().Recuperar(venda));
        PontoFalha("manutencao.comprovante.reimpresso");
        return;
    }
    // Trimmed only for the tests: leading blanks before "<?XML" do not hide an XML document, and
    // blank text counts as missing. The printer gets the text as it was stored.
    const QString inicio = texto.trimmed();
    if (inicio.isEmpty() || inicio.startsWith(QLatin1String("<?xml"), Qt::CaseInsensitive) ||
        inicio.startsWith(QLatin1String("<nfeProc"), Qt::CaseInsensitive))
        throw EInvalidOpException(QStringLiteral("Comprovante historico nao disponivel para reimpressao"));
    (void)Infraestrutura::ConverterTextoAnsiSemPerda(texto);
    // The conversion above is called with its result discarded, and it stands before the printing
    // so that an exception from it ends the reprint with no paper used.
    pdv.PosPrinter()->Imprimir(texto, false, true, true, 1);
    // A reprint journals nothing: a kill leaves nothing to end, the operator prints again.
    PontoFalha("manutencao.comprovante.reimpresso");
}

// Shows the active block, takes the support reference, asks for the supervisor, releases and then
// reads the block again. Everything runs on one separate connection, and CNPJ and environment are
// read once so that each step refers to the same block.
void LiberarBloqueioFiscal180PDV(TDtmPDV& pdv, TDtmConexao& banco) {
    const QString cnpj = pdv.CNPJEstabelecimento();
    const int ambiente = Ambiente(pdv);
    BancoDados::TConexao conexao = Nova(banco);
    const QString titulo = QStringLiteral("Bloqueio fiscal");
    const Fiscal::TBloqueioFiscal180 bloqueio = Fiscal::CarregarBloqueioFiscal180(conexao, cnpj, ambiente);
    if (bloqueio.Quantidade == 0) {
        TMensagemControl::ShowInformacao(titulo, QStringLiteral("Nenhum bloqueio fiscal 180 esta ativo."));
        return;
    }
    QString referencia;
    // Giving up at this prompt returns with nothing changed.
    if (!Apresentacao::SolicitarTextoPDV(
            QStringLiteral("Liberar bloqueio fiscal"),
            bloqueio.Mensagem() + QStringLiteral("\r\nApos atendimento e orientacao do suporte tecnico, informe a "
                                                 "referencia do chamado (ate 120 caracteres)."),
            referencia, 1, 120))
        return;
    // Checked again on the trimmed text, because a reference of three spaces has the minimum
    // length of 1 but says nothing.
    if (referencia.trimmed().isEmpty() || referencia.trimmed().size() > 120)
        throw EArgumentException(QStringLiteral("Informe uma referencia de atendimento com ate 120 caracteres."));
    // Asked only once the reference is valid, so nobody authorises a request that is then
    // abandoned. A refusal returns without a message from here.
    if (!banco.ValidarSupervisorObrigatorio()) return;
    // Passes on the block read before the prompt, the one whose message the operator saw, not a
    // newer reading.
    Fiscal::LiberarBloqueioFiscal180(conexao, cnpj, ambiente, bloqueio,
                                     banco.Supervisor() ? banco.Supervisor()->Codigo() : 0, referencia);
    // Success is not assumed: if a block is still counted after the release, the operator sees its
    // message as a warning instead of being told that fiscal sales can resume.
    const Fiscal::TBloqueioFiscal180 depois = Fiscal::CarregarBloqueioFiscal180(conexao, cnpj, ambiente);
    if (depois.Quantidade > 0)
        TMensagemControl::ShowAviso(titulo, depois.Mensagem());
    else
        TMensagemControl::ShowInformacao(
            titulo, QStringLiteral("Liberacao registrada. As vendas fiscais podem ser retomadas."));
}

} // namespace

// The context outlives this call, so pdv, banco and, when given, tela must live as long as the
// screen that uses it.
TContextoTelaManutencaoNFCe CriarContextoManutencaoNFCe(Apresentacao::TFrmKestroVevUVU* tela, TDtmPDV& pdv,
                                                        TDtmConexao& banco) {
    // Closures copy these pointers; capturing the local names by reference would leave them
    // dangling once the function returns.
    TDtmPDV* p = &pdv;
    TDtmConexao* b = &banco;
    // One reader shared by the restoration check and the legacy resolution; the shared pointer
    // keeps it alive while either closure or context holds it.
    auto leitor = std::make_shared<Fiscal::TLeitorDocumentoHistoricoKac>();
    TContextoTelaManutencaoNFCe c;
    c.IdentificarSupervisorReassinatura = [b] { return Supervisor(*b); };
    // Fills a new context at each opening, so establishment, environment, terminal and numbering
    // seed are those of that moment. A missing seed closure gives 0.
    c.ConferenciaRestauracao = [p, b, leitor](QWidget* dono) {
        Fiscal::TContextoConferenciaRestauracao contexto;
        contexto.CNPJ = p->CNPJEstabelecimento();
        contexto.Ambiente = Ambiente(*p);
        contexto.TerminalAtivo = p->NumeroTerminal();
        contexto.SementeAtiva = p->Identidade().NumeroNFCe ? p->Identidade().NumeroNFCe() : 0;
        contexto.AutorizarSupervisor = [b] { return Supervisor(*b); };
        contexto.LerIdentidade = [leitor](const QString& xml) { return leitor->Ler(xml); };
        Fiscal::AbrirConferenciaRestauracaoNFCe(dono, Compartilhada(*b), contexto);
    };
    // The order of the arguments differs between the two signatures: the screen passes the key
    // before the dates, the list expects it after them.
    c.AbrirCupons = [p, b](int filtro, const QString& chave, const QDate& inicial, const QDate& final_) {
        return Fiscal::AbrirListaManutencaoNFCe(Compartilhada(*b), filtro, inicial, final_, chave, Ambiente(*p));
    };
    c.DiagnosticarChave = [b](const QString& chave) {
        return Fiscal::DiagnosticarOrigemNFCe(Compartilhada(*b), chave);
    };
    c.ConferirNumeracao = [p, b] {
        return Fiscal::DescreverNumeracaoLocal(Compartilhada(*b), p->CNPJEstabelecimento(), Ambiente(*p),
                                               p->NumeroTerminal(),
                                               p->Identidade().NumeroNFCe ? p->Identidade().NumeroNFCe() : 0);
    };
    // The emission time goes through TextoDataEmissaoExata first, because this summary takes it as
    // text, unlike the item query below.
    c.ResumirRegistrosDoCupom = [b](int terminal, const QDateTime& emissao) {
        return Fiscal::ResumirRegistrosCupom(Compartilhada(*b), terminal, Fiscal::TextoDataEmissaoExata(emissao));
    };
    c.AbrirItens = [b](int terminal, const QDateTime& emissao) {
        return Fiscal::ConsultarItensCupomNFCe(Compartilhada(*b), terminal, emissao);
    };
    c.AbrirRelatorio = [b](QWidget* dono) { Fiscal::Manutencao::TFrmRelNFCe::ShowRelatorio(dono, Compartilhada(*b)); };
    c.CalcularPrazo = [](const Fiscal::TCalendarioFiscal& calendario, const QString& xml, const QDateTime& agora) {
        return Fiscal::CalcularPrazoOfflineDaNFCe(calendario, xml, agora);
    };
    // The separate connection closes when the closure returns or throws, so only the XML text gets
    // out.
    c.LerXMLCupom = [b](int terminal, const QDateTime& emissao) {
        BancoDados::TConexao conexao = Nova(*b);
        return Fiscal::LerXMLCupomLegado(conexao, terminal, emissao);
    };
    // Hands over a factory rather than a connection. The connection it creates is not opened here,
    // unlike one from Nova.
    c.ConsultarCalendario = [b](int terminal) {
        return Fiscal::LerCalendarioFiscalDoTerminal(
            terminal, [b] { return std::make_unique<BancoDados::TConexao>(b->CriarConexaoLocal()); });
    };
    const TSessaoComercialPDV& sessao = pdv.SessaoComercial();
    // Reads the session anew on each call and gives 0 when it has no operator closure.
    c.OperadorAtual = [p] {
        const TSessaoComercialPDV& s = p->SessaoComercial();
        return s.CodigoOperador ? s.CodigoOperador() : 0;
    };
    c.TerminalAtual = [p] { return p->NumeroTerminal(); };
    c.VendaSelecionada = [p] {
        const TSessaoComercialPDV& s = p->SessaoComercial();
        return s.VendaSelecionada ? s.VendaSelecionada() : QString();
    };
    // A session without this closure counts as a refusal, so an action that needs the supervisor
    // stays closed.
    c.ValidarSupervisor = [p] {
        const TSessaoComercialPDV& s = p->SessaoComercial();
        return s.ValidarSupervisor && s.ValidarSupervisor();
    };
    // With no main screen there is no coupon to report, so the answer is false.
    c.CupomAbertoNoCaixa = [tela] { return tela && tela->CupomLegadoEmAberto(); };
    c.SelecionarVenda = [p](const QString& venda) {
        const TSessaoComercialPDV& s = p->SessaoComercial();
        if (s.SelecionarVenda) s.SelecionarVenda(venda);
    };
    c.AcompanharEmissao = [tela](const QString& venda) {
        if (tela) tela->AcompanharEmissaoFiscal(venda);
    };
    (void)sessao;
    c.ExibeStatusFiscal = [p] { return p->MostrarMsgNFCe(); };
    c.DefinirExibicaoStatusFiscal = [p](bool valor) { p->SetMostrarMsgNFCe(valor); };
    c.LimparNotasFiscais = [p] { p->KacNFe().NotasFiscais().Clear(); };
    // The owner is the window active at the moment of the click, not the one that opened the
    // maintenance; it may be null, which AbrirInutilizacaoNFCe also has as its default.
    c.AbrirInutilizacao = [p, b] { AbrirInutilizacaoNFCe(*p, *b, QApplication::activeWindow()); };
    c.CNPJEstabelecimento = [p] { return p->CNPJEstabelecimento(); };
    c.UFEstabelecimento = [p] { return p->UFEstabelecimento(); };
    c.AmbienteFiscal = [p] { return Ambiente(*p); };
    c.BuscarVendaComercial = [b](int terminal, const QDateTime& emissao) {
        return Fiscal::BuscarVendaComercialDoCupom(Compartilhada(*b), terminal, emissao);
    };
    c.ImprimirNaoFiscal = [p](const QString& venda, const QString& texto) { ImprimirNaoFiscalPDV(*p, venda, texto); };
    c.AbrirCancelamentoComercial = [p, b](const QString& venda) { (void)AbrirCancelamentoVenda(*p, *b, venda); };
    // Supervisor validation is passed as a closure, so the cancellation screen decides when to ask
    // for it.
    c.AbrirCancelamentoHistorico = [p, b](int terminal, const QDateTime& emissao) {
        (void)ExibirCancelamentoHistorico(
            *p, [b] { return b->ValidarSupervisor(); }, terminal, emissao);
    };
    c.ConsultarCancelamentoHistorico = [p](int terminal, const QDateTime& emissao, bool somentePreparado) {
        return p->CupomTemCancelamentoHistorico(terminal, emissao, somentePreparado);
    };
    c.BuscarCorrecaoOfflineLegada = [p](int terminal, const QString& chave, const QString& xml,
                                        const QDateTime& emissao) {
        return p->BuscarCorrecaoOfflineLegada(terminal, chave, xml, emissao);
    };
    c.Resolucao.ConsultarCupomLegado = [p](const Fiscal::TCupomLegadoConsulta& cupom, bool enviar, bool completar) {
        return p->ConsultarCupomLegado(cupom, enviar, completar);
    };
    c.Resolucao.LeitorXMLLegado = leitor;
    // A coupon of another terminal is answered with false before any query: on terminal 1, a
    // coupon of terminal 2 is not eligible here.
    c.Resolucao.LegadoElegivelNaFila = [p, b](int terminal, const QString& chave) {
        if (terminal != p->NumeroTerminal()) return false;
        return Fiscal::CupomNaFilaOfflineLegada(Compartilhada(*b), terminal, chave, Ambiente(*p));
    };
    c.Resolucao.SolicitarFilaFiscal = [p] { p->SolicitarProcessamentoFiscal(); };
    c.ExecutarOperacaoLegada = [p](const std::function<void()>& operacao) { p->ExecutarOperacaoNFCeLegada(operacao); };
    c.LiberarBloqueioFiscal180 = [p, b] { LiberarBloqueioFiscal180PDV(*p, *b); };
    // Reads the block afresh on its own connection at each call, so a release made meanwhile shows
    // in the key returned.
    c.ChaveBloqueioFiscal180 = [p, b] {
        BancoDados::TConexao conexao = Nova(*b);
        return Fiscal::CarregarBloqueioFiscal180(conexao, p->CNPJEstabelecimento(), Ambiente(*p)).Chave;
    };
    c.ProcessamentoLegadoAtivo = [p] { return p->EnviandoOffLine(); };
    c.StatusLegadoConfirmado = [](int cstat) { return Fiscal::TKacNFe::CstatConfirmada(cstat); };
    c.PrepararXMLConsultaLegada = [p](const Fiscal::TCupomLegadoConsulta& cupom,
                                      const std::function<QString()>& selecionar, const std::function<void()>& apos) {
        p->PrepararXMLConsultaLegada(cupom, selecionar, apos);
    };
    c.ConsultarStatusServico = [p] { return p->ConsultarStatusServicoNFCe(); };
    c.ValidarRegrasXML = [p](const Fiscal::Manutencao::TLerXML& ler) { return p->ValidarRegrasXMLNFCe(ler); };
    // This group works on commercial sales identified by their id; the Legada group below mostly
    // receives a closure that reads the XML.
    c.Comercial.Processar = [p](const QString& venda, bool somenteConsulta, bool regularizar) {
        return p->ProcessarNFCeComercial(venda, somenteConsulta, regularizar);
    };
    c.Comercial.DocumentoPrincipal = [p](const QString& venda) { return p->DocumentoPrincipalNFCeComercial(venda); };
    c.Comercial.TratarConflito = [p](const QString& venda, Fiscal::Correcoes::TAcaoConflitoNumeracao acao,
                                     const QString& motivo) { p->TratarConflitoNumeracaoNFCe(venda, acao, motivo); };
    c.Comercial.ReabrirVenda = [p](const Vendas::TPedidoReaberturaVenda& pedido, bool exigirSupervisor) {
        return p->ReabrirAntesEnvioComercial(pedido, exigirSupervisor);
    };
    c.Comercial.Imprimir = [p](const QString& venda, bool reimpressao) {
        p->ImprimirNFCeComercial(venda, reimpressao);
    };
    c.Legada.ExportarDANFEPDF = [p](const QString& pasta, const Fiscal::Manutencao::TLerXML& ler) {
        (void)p->ExportarDANFELegadoPDF(pasta, ler);
    };
    c.Legada.ImprimirDANFE = [p](const Fiscal::Manutencao::TLerXML& ler) { p->ImprimirDANFELegado(ler); };
    c.Legada.LerQRCode = [p](const Fiscal::Manutencao::TLerXML& ler) { return p->LerQRCodeNFCeLegada(ler); };
    c.Legada.EnderecoQRCode = [p](const QString& chave) { return p->EnderecoQRCodeNFCe(chave); };
    c.Legada.ImprimirCorrecao = [p](const QString& correcao, bool reimpressao) {
        p->ImprimirCorrecaoLegada(correcao, reimpressao);
    };
    // Comes last, so it receives the context with the assignments above already made.
    PreencherResolucaoManutencaoNFCe(c, pdv, banco);
    return c;
}

// Builds a new context for each opening, so nothing captured is carried over from an earlier one.
void AbrirManutencaoNFCe(Apresentacao::TFrmKestroVevUVU* tela, TDtmPDV& pdv, TDtmConexao& banco, QWidget* dono) {
    Fiscal::Manutencao::TFrmNFCeManutencao::ShowManutencao(dono, CriarContextoManutencaoNFCe(tela, pdv, banco), false);
}

} // namespace Kestro::PDV::Composicao
