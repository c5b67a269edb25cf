/*
 * Runs a sale's NFC-e emission, query, regularisation and printing through the closures in F, and
 * answers the events of the NF-e component. Every processing entry ends in
 * ProcessarNFCeManutencao, which holds the EmissaoNFCe flag for the length of the call; printing
 * hands the same flag set to ImprimirNFCeConfirmada. Ligar must have bound a component before its
 * events reach this object. During a transmission those events show the status, save the unsigned
 * XML and may switch the terminal offline.
 */
#include "composition/fiscal/ProcessamentoNFCeComercial.h"

#include <QUuid>
#include <optional>

#include "foundation/core/Hash.h"
#include "foundation/log/RegistroLog.h"
#include "nfce/emission/terminal/BackupXMLNFCe.h"
#include "nfce/emission/terminal/ConfiguracaoTerminalNFCe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "nfce/sefaz/ssl/DFeHttpCurl.h"

namespace Kestro::PDV::Composicao {

using namespace Fiscal;

namespace {

// Gives 36 characters, hyphens included, in upper case; a new value for each run identifies the
// worker to the queue.
QString NovoTrabalhador() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// A status without a text here, stIdle among them, gives an empty string, which
// TratarMudancaStatus takes as nothing to show.
QString TextoStatus(NFe::TStatusKacNFe status) {
    switch (status) {
    case NFe::stNFeStatusServico: return QStringLiteral("Verificando Status do servico...");
    case NFe::stNFeRecepcao: return QStringLiteral("Enviando dados da NFe...");
    case NFe::stNFeRetRecepcao: return QStringLiteral("Recebendo dados da NFe...");
    case NFe::stNFeConsulta: return QStringLiteral("Consultando NFe...");
    case NFe::stNFeCancelamento: return QStringLiteral("Enviando cancelamento de NFe...");
    case NFe::stNFeInutilizacao: return QStringLiteral("Enviando pedido de inutilização...");
    case NFe::stNFeRecibo: return QStringLiteral("Consultando recibo de lote...");
    case NFe::stNFeCadastro: return QStringLiteral("Consultando cadastro...");
    case NFe::stNFeEmail: return QStringLiteral("Enviando nota eletrônica por e-mail...");
    case NFe::stNFeCCe: return QStringLiteral("Enviando carta de correção eletrônica...");
    case NFe::stNFeEvento: return QStringLiteral("Enviando evento...");
    case NFe::stConsNFeDest: return QStringLiteral("Consultada Notas Fiscais destinadas...");
    case NFe::stDownloadNFe: return QStringLiteral("Efetuando download de Notas Fiscais...");
    case NFe::stAdmCSCNFCe: return QStringLiteral("Processando administração de token (CSC)...");
    case NFe::stDistDFeInt: return QStringLiteral("Processsando pedido...");
    case NFe::stEnvioWebService: return QStringLiteral("Enviando dados para webservice...");
    default: return {};
    }
}

} // namespace

TProcessamentoNFCeComercial::TProcessamentoNFCeComercial(TDependenciasProcessamentoNFCe dependencias,
                                                         TProcessamentoFiscalEmAndamento* andamento)
    : F(std::move(dependencias)) {
    // Without the caller's flags the pointer keeps its default, this object's own set. Flags
    // passed in are not owned and must outlive this object.
    if (andamento)
        FAndamento = andamento;
    // Only the required closures are tested. The optional ones may be empty, so each use of them
    // elsewhere has to test first.
    if (!F.RecuperarVenda || !F.TerminalConfigurado || !F.OperadorAtual || !F.ExecutarVenda || !F.NaThreadPrincipal ||
        !F.ExecutarNaThreadPrincipal || !F.UsaREST || !F.EmitirCupomFiscal || !F.ModoNFCe || !F.ModoValidacaoLocal ||
        !F.PersistirModoOffline || !F.PastaBackupXML)
        throw EArgumentNilException(QStringLiteral("Dependencias do processamento NFC-e"));
}

void TProcessamentoNFCeComercial::Log(const QString& linha) {
    if (F.RegistrarLogNFCe)
        F.RegistrarLogNFCe(linha);
    else
        Infraestrutura::RegistrarLogPDV(linha, QStringLiteral("NFCE"));
}

// Passes an empty authoriser, so this entry can never reach the re-signing branch.
TResultadoProcessamentoNFCe TProcessamentoNFCeComercial::ProcessarNFCeComercial(const QString& venda,
                                                                                bool somenteConsulta,
                                                                                bool regularizarSelecionada) {
    return ProcessarNFCeManutencao(venda, somenteConsulta, regularizarSelecionada, {});
}

TResultadoProcessamentoNFCe TProcessamentoNFCeComercial::ProcessarNFCeManutencao(
    const QString& venda, bool somenteConsulta, bool regularizarSelecionada,
    const std::function<int(const TDocumentoFiscal&)>& autorizarReassinatura) {
    // Both refusals come before the flag is set, so a refused call cannot clear the flag of the
    // run that is in progress.
    if (FAndamento->EnvioOffline || FAndamento->EmissaoNFCe)
        throw EDocumentoFiscal(QStringLiteral("Aguarde o processamento fiscal em andamento"));
    if (F.RecuperarVenda(venda).Terminal != F.TerminalConfigurado())
        throw EDocumentoFiscal(QStringLiteral("Emissao comercial pertence a outro terminal"));
    FAndamento->EmissaoNFCe = true;
    // Clears the flag on return and on exception alike; without it a failed emission would leave
    // the terminal refusing every later one.
    struct TLiberar {
        bool& Flag;
        ~TLiberar() { Flag = false; }
    } liberar{FAndamento->EmissaoNFCe};
    const QString guid = NovoTrabalhador();
    // Re-signing needs the authoriser, both booleans and the closure together. If only the closure
    // is missing, the call falls through to the plain regularisation below.
    if (autorizarReassinatura && somenteConsulta && regularizarSelecionada && F.ReassinarSelecionada)
        return F.ReassinarSelecionada(venda, guid.left(36), F.OperadorAtual(), autorizarReassinatura);
    // Takes precedence over somenteConsulta, which is not passed on: a selected regularisation
    // does not become a plain query.
    if (regularizarSelecionada) {
        if (!F.RegularizarSelecionada)
            throw EDocumentoFiscal(QStringLiteral("Regularizacao fiscal indisponivel"));
        // The prefix carries the operator and the cut keeps the identifier at 36 characters. For
        // operator 7, "OP7-" takes 4, so the first 32 characters of the GUID remain.
        return F.RegularizarSelecionada(venda,
                                        (QStringLiteral("OP") + QString::number(F.OperadorAtual()) + u'-' + guid).left(36));
    }
    return F.ExecutarVenda(venda, guid.left(36), somenteConsulta);
}

// On the main thread the work runs directly; from another thread it is handed over and waited for.
TResultadoProcessamentoNFCe TProcessamentoNFCeComercial::ProcessarNFCeREST(const QString& venda, bool somenteConsulta) {
    if (F.NaThreadPrincipal())
        return ProcessarNFCeComercial(venda, somenteConsulta, false);
    std::optional<TResultadoProcessamentoNFCe> resultado;
    // The closure captures locals by reference, so the call has to block until it has run.
    F.ExecutarNaThreadPrincipal([&] { resultado = ProcessarNFCeComercial(venda, somenteConsulta, false); });
    // The optional tells a closure that never ran from a real result, so the caller gets an error
    // and not a default answer.
    if (!resultado)
        throw EInvalidOpException(QStringLiteral("Processamento NFC-e nao executado na thread principal"));
    return *resultado;
}

void TProcessamentoNFCeComercial::ImprimirNFCeComercial(const QString& venda, bool reimpressao) {
    ImprimirDocumentoFiscal(venda, reimpressao, false);
}

void TProcessamentoNFCeComercial::ImprimirCorrecaoLegada(const QString& correcao, bool reimpressao) {
    ImprimirDocumentoFiscal(correcao, reimpressao, true);
}

// NFC-e and legacy corrections share this path; only the store and the refusal text differ. Store
// and printer are tested before anything is printed, and the flags are passed so that the print
// takes part in the mutual exclusion.
void TProcessamentoNFCeComercial::ImprimirDocumentoFiscal(const QString& id, bool reimpressao, bool correcao) {
    const auto& criarArmazenamento = correcao ? F.CriarArmazenamentoCorrecaoLegada : F.CriarArmazenamentoImpressao;
    if (!criarArmazenamento || !F.CriarImpressora)
        throw EImpressaoNFCe(correcao ? QStringLiteral("Impressao da correcao legada indisponivel nesta versao")
                                      : QStringLiteral("Impressao da NFC-e indisponivel nesta versao"));
    ImprimirNFCeConfirmada(*FAndamento, criarArmazenamento, F.CriarImpressora, id, F.TerminalConfigurado(),
                           reimpressao);
}

// One tick: ask whether printing is allowed, then hand the steps of the cycle to
// ExecutarCicloImpressao. Both early returns happen before ativarTimer is called, so a skipped
// tick leaves the timer as it was.
void TProcessamentoNFCeComercial::TimerImpressaoComercial(const std::function<void(bool)>& ativarTimer) {
    const bool modal = F.PossuiJanelaModal && F.PossuiJanelaModal();
    // The flags and the modal state are evaluated now; the other two questions go as closures for
    // PodeImprimirPendente to ask. A selected sale with a non-empty identifier or an open legacy
    // coupon counts as a sale in progress.
    if (!PodeImprimirPendente(
            FAndamento->EmissaoNFCe || FAndamento->EnvioOffline, modal,
            [this] { return F.InterfaceFiscalDisponivel && F.InterfaceFiscalDisponivel(); },
            [this] {
                return (F.VendaSelecionada && !F.VendaSelecionada().isEmpty()) ||
                       (F.CupomLegadoEmAberto && F.CupomLegadoEmAberto());
            }))
        return;
    if (!F.CriarArmazenamentoImpressao || !F.CriarImpressora)
        return; // printing is not wired in this build: nothing pending can be printed
    // Read once so that both pending lists are asked for the same terminal.
    const int terminal = F.TerminalConfigurado();
    ExecutarCicloImpressao(
        [&] { ativarTimer(false); },
        [&] {
            ImprimirPrimeiraPendente(
                [&] { return F.CriarArmazenamentoImpressao()->Pendentes(terminal); },
                [&] {
                    if (F.CriarArmazenamentoCorrecaoLegada)
                        return F.CriarArmazenamentoCorrecaoLegada()->Pendentes(terminal);
                    // The missing correction store is logged once in this object's life, not at
                    // every tick. The empty list then means that no correction is pending.
                    if (!FCorrecaoLegadaAusenteRegistrada) {
                        FCorrecaoLegadaAusenteRegistrada = true;
                        Log(QStringLiteral("Impressao da correcao legada indisponivel nesta versao"));
                    }
                    return QStringList();
                },
                [&](const QString& id) { ImprimirNFCeComercial(id, false); },
                [&](const QString& id) { ImprimirCorrecaoLegada(id, false); });
        },
        [&] {
            if (F.AtualizarAvisoFiscal)
                F.AtualizarAvisoFiscal();
        },
        [&] { ativarTimer(true); },
        [&](const QString& erro) { Log(QStringLiteral("Impressao NFC-e pendente: ") + erro); });
}

// An owner that supplies AlterarModoOffline takes over the whole change: neither the local flag
// nor PersistirModoOffline is touched here. Otherwise the free function of that name receives the
// REST setting, the local flag and the persisting closure.
void TProcessamentoNFCeComercial::SetNFCeModoOffLine(bool valor) {
    if (F.AlterarModoOffline) {
        F.AlterarModoOffline(valor);
        return;
    }
    AlterarModoOffline(F.UsaREST(), valor, FNFCeModoOffLine, F.PersistirModoOffline,
                       [this](const QString& linha) { Log(linha); });
}

// Decides between three outcomes: ignore the error, raise it to the caller, or log it and perhaps
// go offline. The order of the tests matters, because the raising cases must come before the
// offline switch.
void TProcessamentoNFCeComercial::TratarErroTransmissao(int httpError, int internalError, const QString& url,
                                                        bool& retentar, bool& tratado) {
    (void)retentar; // never changed: the component does not send again by itself
    // With no fiscal coupon to issue the error is reported as handled, without a log line or a
    // change of mode.
    if (!F.EmitirCupomFiscal()) {
        tratado = true;
        return;
    }
    // The URL is filled in last, so a percent escape inside it, such as "%20", is not taken for a
    // placeholder by a later arg call.
    const QString texto = QStringLiteral("Ocorreu erro durante a transmissão da NFC-e, HttpError: %1, InternalErro: "
                                         "%2, URL: %3")
                              .arg(httpError)
                              .arg(internalError)
                              .arg(url);
    Log(QStringLiteral("KacNFe1TransmitError: ") + texto);
    // Set before the throws below, so the event does not read as handled when one of them leaves
    // this method.
    tratado = false;
    // Tested ahead of the connection failures, so a TLS configuration problem is shown to the
    // operator and does not put the terminal offline.
    if (httpError == 12175)
        throw Exception(QStringLiteral("Sistema Operacional não suporta o protocolo TLS 1.2 exigido pela SEFAZ ou as "
                                       "configurações de conexão TLS não estão configuradas corretamente para NFC-e. "
                                       "\r\nPor favor verifique ou entre em contato com nosso suporte técnico."));
    // REST callers get the failure as an exception; this also keeps the automatic offline switch
    // from running under REST, where that mode is refused.
    if (F.UsaREST())
        throw Exception(QStringLiteral("ERRO TRANSMISSÃO: ") + texto.toUpper());
    // The transport's own code decides; an address that happens to contain
    // "12002" is no time-out.
    if (TDFeHttpCurl::FalhaDeConexao(internalError) || TDFeHttpCurl::FalhaDeConexao(httpError)) {
        Log(QStringLiteral("KacNFe1TransmitError: Entrando automaticamente em modo off-line por erros de conexão."));
        SetNFCeModoOffLine(true);
    }
    // Also reached by errors that are not connection failures: they are logged and the mode stays
    // as it is.
    tratado = true;
}

void TProcessamentoNFCeComercial::TratarMudancaStatus(TKacNFe& componente) {
    // Raises on any status change, so in local validation a component that starts a web service
    // call is stopped by its own event.
    if (F.ModoValidacaoLocal())
        throw EInvalidOpException(QStringLiteral("Webservice fiscal desativado na validacao local"));
    // Done before the MostrarMsgNFCe test, so a wait already on screen is closed even if messages
    // were turned off meanwhile. FEsperaAberta limits the closing to a wait this object opened.
    if (componente.Status() == NFe::stIdle) {
        if (FEsperaAberta && F.FecharStatus)
            F.FecharStatus();
        FEsperaAberta = false;
    }
    if (!F.MostrarMsgNFCe || !F.MostrarMsgNFCe())
        return;
    const QString status = TextoStatus(componente.Status());
    if (!status.isEmpty() && F.MostrarStatus) {
        const QString titulo = componente.Configuracoes().WebServices().Ambiente == NFe::taProducao
                                   ? QStringLiteral("Ambiente de Produção: ")
                                   : QStringLiteral("Ambiente de Homologação: ");
        F.MostrarStatus(titulo + u'\n' + u'\n' + status);
        FEsperaAberta = true;
    }
    if (F.ProcessarMensagens)
        F.ProcessarMensagens();
}

// Called from the before-signing event. A failed copy is only logged, so it does not keep the
// document from being signed.
void TProcessamentoNFCeComercial::GravarXMLBackup(TKacNFe& componente, const QByteArray& xmlNaoAssinado) {
    // The empty test also protects the access to the first note below, the only one whose key and
    // date name the file.
    if (!F.ModoNFCe() || componente.NotasFiscais().IsEmpty())
        return;
    const NFe::TNFe& nfe = componente.NotasFiscais()[0].NFe();
    // Declared outside the try so the log can name the file; it stays empty if building the path
    // is what failed.
    QString caminho;
    try {
        caminho = CaminhoBackupXMLNFCe(F.PastaBackupXML(), nfe.infNFe.ID, nfe.Ide.dEmi);
        GravarBackupXMLNFCe(F.PastaBackupXML(), nfe.infNFe.ID, nfe.Ide.dEmi, xmlNaoAssinado);
    } catch (const std::exception& e) {
        // mid(3) drops the "NFe" prefix of the ID and leaves the bare access key.
        Log(QStringLiteral("Erro ao gravar backup do XML: ") + MensagemExcecao(e) + QStringLiteral(" (chave ") +
            nfe.infNFe.ID.mid(3) + QStringLiteral(", arquivo ") + caminho + QStringLiteral(", SHA-256 ") +
            Sha256Hex(xmlNaoAssinado) + u')');
    }
}

// Leaves `tratado` false, so the line is logged here without being claimed as handled.
void TProcessamentoNFCeComercial::RegistrarLogComponente(const QString& linha, bool& tratado) {
    Log(QStringLiteral("TdtmPDV.KacNFe1GerarLog: ") + linha);
    tratado = false;
}

// The handlers capture this object and the component by reference, so both must live for as long
// as the component can raise events. Binding again assigns new handlers in place of the old ones.
void TProcessamentoNFCeComercial::Ligar(TKacNFe& componente) {
    componente.OnTransmitError = [this](int http, int interno, const QString& url, const QByteArray&, const QString&,
                                        bool& retentar, bool& tratado) {
        TratarErroTransmissao(http, interno, url, retentar, tratado);
    };
    componente.OnStatusChange = [this, &componente] { TratarMudancaStatus(componente); };
    componente.OnGerarLog = [this](const QString& linha, bool& tratado) { RegistrarLogComponente(linha, tratado); };
    // The event offers the XML for modification, but GravarXMLBackup takes it as const, so the
    // bytes to be signed stay unchanged.
    componente.SetOnAntesDeAssinar([this, &componente](QByteArray& xml, const QString&, const QString&, const QString&,
                                                       const QString&, const QString&) {
        GravarXMLBackup(componente, xml);
    });
}

} // namespace Kestro::PDV::Composicao
