/*
 * Holds the decisions and wording for maintaining NFC-e notes: which action applies, in what order
 * lookups run, and what the operator reads. Searches, printing and processing arrive as callbacks,
 * so the functions here fix when each is called and how its outcome is reported. Batch work goes
 * through ProcessarNotasSelecionadas, whose per-note results the two summary functions turn into
 * text. The two small classes remember the last XML and the last calendar loaded; the other
 * functions keep nothing between calls.
 */
#include "fiscal_maintenance/ManutencaoNFCe.h"

#include <QLocale>

#include "foundation/core/Excecao.h"
#include "foundation/log/AoSair.h"
#include "nfce/queue/RecuperacaoNFCe.h"

namespace Kestro::PDV::Fiscal::Manutencao {

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QChar CR = QLatin1Char('\r');

} // namespace

// Returns one result per index, in order, and an empty list when quantidade is zero or less.
QList<TResultadoNotaSelecionada> ProcessarNotasSelecionadas(int quantidade, const TExecutarNotaSelecionada& executar,
                                                            const TRotularNotaSelecionada& rotular) {
    QList<TResultadoNotaSelecionada> resultados;
    for (int indice = 0; indice < quantidade; ++indice) {
        TResultadoNotaSelecionada r;
        // The fallback label counts from 1, so index 0 is "Nota selecionada 1". Labelling sits
        // outside the try: an exception from rotular ends the whole batch.
        r.Nota = rotular ? rotular(indice) : QStringLiteral("Nota selecionada %1").arg(indice + 1);
        try {
            executar(indice, r.Nota, r.Mensagem);
        } catch (const Kestro::Exception& e) {
            // A failing note gets the exception's text as its message and the loop goes on to the
            // next one. Exceptions not derived from Kestro::Exception are not caught and stop the
            // batch.
            r.Mensagem = e.Mensagem();
        }
        resultados.append(r);
    }
    return resultados;
}

QString ResumirResultadosConsulta(int quantidade, const TExecutarNotaSelecionada& executar, const QString& separador,
                                  const TRotularNotaSelecionada& rotular) {
    QString texto;
    for (const TResultadoNotaSelecionada& r : ProcessarNotasSelecionadas(quantidade, executar, rotular))
        texto += r.Nota + separador + r.Mensagem + CRLF;
    return texto;
}

QString ResumirResultadosResolucao(int quantidade, const TExecutarNotaSelecionada& executar,
                                   const TRotularNotaSelecionada& rotular, bool mostrarSemAcao, int& semAcao) {
    // Reset first, so a count left in the caller's variable is not added to.
    semAcao = 0;
    QString texto;
    for (const TResultadoNotaSelecionada& r : ProcessarNotasSelecionadas(quantidade, executar, rotular)) {
        if (!r.Mensagem.isEmpty()) {
            texto += r.Nota + QStringLiteral(": ") + r.Mensagem + CRLF;
            continue;
        }
        // Notes without a message are counted even when their lines are hidden. With three notes,
        // one message and mostrarSemAcao false, the text has one line and semAcao is 2.
        ++semAcao;
        if (mostrarSemAcao) texto += r.Nota + QStringLiteral(": Sem acao adicional.") + CRLF;
    }
    return texto;
}

QString ExecutarComStatusFiscalOculto(const std::function<bool()>& exibeStatusFiscal,
                                      const std::function<void(bool)>& definirExibicaoStatusFiscal,
                                      const std::function<void()>& iniciarEspera, const std::function<QString()>& corpo,
                                      const std::function<void()>& concluirEspera) {
    // The current setting is read before it is switched off; the guard below puts this value back,
    // not simply true.
    const bool exibia = exibeStatusFiscal();
    definirExibicaoStatusFiscal(false);
    // Its destructor restores the display on a normal return and when corpo throws. It holds
    // references to the caller's functions, which outlive it because it is destroyed before this
    // function returns.
    struct TRestaurar {
        const std::function<void(bool)>& Definir;
        const std::function<void()>& Concluir;
        bool Valor;
        bool Iniciada = false;
        ~TRestaurar() {
            // The wait is ended before the display setting is restored, the reverse of the order
            // in which they were set.
            if (Iniciada) Infraestrutura::ExecutarAoSair("espera da manutencao", Concluir);
            Infraestrutura::ExecutarAoSair("status fiscal da manutencao", [this] { Definir(Valor); });
        }
    } restaurar{definirExibicaoStatusFiscal, concluirEspera, exibia};
    iniciarEspera();
    // Set only after iniciarEspera has returned: if that call throws, concluirEspera is not run
    // for a wait that never began, yet the display is still restored.
    restaurar.Iniciada = true;
    return corpo();
}

TConsultaSelecionada ClassificarConsultaSelecionada(int marcadas, const std::function<bool()>& localizarMarcada,
                                                    const std::function<bool()>& tratarComoVenda,
                                                    const std::function<bool()>& linhaSelecionada) {
    // The order of these tests is the rule. Several marked notes decide for the batch without
    // calling any callback; exactly one must be found first, and with none marked the search is
    // skipped. One marked and found, not treated as a sale but with a row selected, gives
    // csLegada.
    if (marcadas > 1) return csLote;
    if (marcadas == 1 && !localizarMarcada()) return csMarcadaAusente;
    if (tratarComoVenda()) return csTratada;
    if (linhaSelecionada()) return csLegada;
    return csNenhuma;
}

QString ProcessarNotaSelecionada(const std::function<bool()>& localizar, const std::function<QString()>& buscarVenda,
                                 const std::function<QString(const QString&)>& processarComercial,
                                 const std::function<QString()>& processarLegado) {
    // Location comes first and its failure stops everything, so neither processing route runs for
    // a note outside the current filter.
    if (!localizar()) throw EInvalidOpException(QStringLiteral("Cupom nao encontrado no filtro atual."));
    const QString venda = buscarVenda();
    // An empty sale identifier selects the legacy route; any other is passed on to the commercial
    // one.
    return venda.isEmpty() ? processarLegado() : processarComercial(venda);
}

void TCacheXMLCupomNFCe::Invalidar() {
    FTerminal = 0;
    FEmissao = {};
    FXML.clear();
    FCarregado = false;
}

QString TCacheXMLCupomNFCe::Ler(int terminal, const QDateTime& emissao, const TCarregar& carregar) {
    // FCarregado tells an empty XML that was loaded from nothing loaded at all, so an empty result
    // is also served from memory.
    if (FCarregado && terminal == FTerminal && emissao == FEmissao) return FXML;
    // The loader runs before any field changes. If it throws, the previous entry stays complete
    // and still matches its own terminal and issue time.
    const QString xml = carregar(terminal, emissao);
    FTerminal = terminal;
    FEmissao = emissao;
    FXML = xml;
    FCarregado = true;
    return FXML;
}

void TCalendarioPrazoNFCe::Atualizar(int terminal, const TCarregar& carregar) {
    // The same terminal is not loaded twice, so a calendar edited meanwhile is not picked up by
    // this call.
    if (terminal == FTerminal) return;
    // Recorded before the load, so a failed attempt is remembered as well: the error text stays
    // until a different terminal is given.
    FTerminal = terminal;
    FCalendario = {};
    FErro.clear();
    try {
        FCalendario = carregar(terminal);
    } catch (const Kestro::Exception&) {
        // A failure becomes text in FErro with an empty calendar, and callers go on;
        // ApurarPrazoOffline takes such a text as its first argument.
        FCalendario = {};
        FErro = QStringLiteral("Prazo legal nao apurado: confira o calendario fiscal deste terminal em /CONFIG. A "
                               "fila de envio continua ativa.");
    }
}

QString TextoDiagnosticoSuporte(int numero, int serie, int terminal, const QDateTime& emissao, const QString& chave,
                                const QString& protocolo, int retorno, const QString& detalhe) {
    // The key, protocol and detail are joined with + and not passed to arg, so percent signs in
    // them stay literal. The date follows the program's default locale.
    return QStringLiteral("NFC-e %1, série %2, terminal %3").arg(numero).arg(serie).arg(terminal) + CRLF +
           QStringLiteral("Emissão: ") + QLocale().toString(emissao, QLocale::ShortFormat) + CRLF +
           QStringLiteral("Chave: ") + chave + CRLF + QStringLiteral("Protocolo: ") + protocolo + CRLF +
           QStringLiteral("Retorno fiscal: %1").arg(retorno) + CRLF + QStringLiteral("Detalhe: ") + detalhe;
}

QString OrientacaoPorCausa(const QString& causa) {
    // Codes are matched by prefix, so a cause may carry text after its number: "532 - texto" gets
    // the advice for 532. The two causes without a number must match exactly, capitals included.
    auto comeca = [&causa](const char* prefixo) { return causa.startsWith(QLatin1String(prefixo)); };
    if (comeca("656"))
        return QStringLiteral("Aguarde a retomada do servico. Evite consultas e reenvios manuais repetidos.");
    if (causa == QLatin1String("Indisponibilidade SEFAZ"))
        return QStringLiteral("Confira a disponibilidade do servico; acompanhe a retomada pela fila.");
    if (causa == QLatin1String("Certificado digital"))
        return QStringLiteral("Confira o certificado na central de configuracoes.");
    if (comeca("180"))
        return QStringLiteral("Suporte: confira o regime tributário. Após o atendimento, o supervisor pode liberar o "
                              "bloqueio pelo menu da nota.");
    if (comeca("532"))
        return QStringLiteral("Operador: use Resolver pendência. Se o XML comprovar o ICMS dos itens, a fila retoma o "
                              "envio após a correção.");
    if (comeca("386") || comeca("382"))
        return QStringLiteral(
            "Supervisor: abra Resolver pendência e confira os dados fiscais originais e a proposta por item.");
    if (comeca("562") || comeca("526"))
        return QStringLiteral(
            "Supervisor: use Resolver pendência para conferir o vínculo entre a venda, a chave e o XML.");
    if (comeca("778") || comeca("806"))
        return QStringLiteral("Use Resolver pendencia para localizar o item rejeitado e conferir o cadastro.");
    if (comeca("392"))
        return QStringLiteral("Selecione a nota individualmente e confira a transacao original no Resolver pendencia.");
    // Reached by any cause not listed above, an empty one included, so the operator always gets
    // some guidance.
    return QStringLiteral("Operador: abra Resolver pendência para ver o que pode ser corrigido e quem deve agir.");
}

// The listed codes are tested first, then zero and negative values, and the last return takes
// every other positive code.
QString TextoStatusServico(const TStatusServicoNFCe& s) {
    if (s.Codigo == 107)
        return (QStringLiteral("Código:%1").arg(s.Codigo) + CR + QStringLiteral("Mensagem: ") + s.Motivo + CR +
                QStringLiteral("Tempo médio: %1 segundo(s)").arg(s.TempoMedio))
            .trimmed();
    // When Observacao is empty the text would end in a bare CR; trimmed removes it.
    if (s.Codigo == 108 || s.Codigo == 109)
        return (QStringLiteral("Código:%1").arg(s.Codigo) + CR + QStringLiteral("Motivo: ") + s.Motivo + CR +
                s.Observacao)
            .trimmed();
    // Without a positive code, Motivo and Observacao are not shown; a fixed request to try again
    // takes their place.
    if (s.Codigo <= 0) return QStringLiteral("Webservice indisponível e retorno em branco, tente novamente!");
    return (QStringLiteral("Webservice indisponível:") + CR + QStringLiteral("Código:%1").arg(s.Codigo) + CR +
            QStringLiteral("Motivo: ") + s.Motivo + CR + s.Observacao)
        .trimmed();
}

QString TextoResultadoProcessamento(TResultadoProcessamentoNFCe r,
                                    const std::function<TDocumentoFiscal()>& documentoPrincipal) {
    // A busy result may hide a rejection already recorded, so the main document is consulted. If
    // it is REJEITADO, the message in this function's own copy of r is replaced and the switch
    // below shows it: CStat 532 gives "NFC-e rejeitada (532). " followed by its guidance.
    if (r.Situacao == pnOcupada) {
        const TDocumentoFiscal documento = documentoPrincipal();
        if (documento.Estado == QLatin1String("REJEITADO"))
            r.Mensagem =
                QStringLiteral("NFC-e rejeitada (%1). ").arg(documento.CStat) + OrientacaoRejeicaoNFCe(documento.CStat);
    }
    QString texto;
    switch (r.Situacao) {
    case pnOcupada:
        texto = r.Mensagem.isEmpty()
                    ? QStringLiteral("Aguarde o processamento em andamento ou o intervalo da reconsulta.")
                    : r.Mensagem;
        break;
    case pnAutorizada: texto = QStringLiteral("NFC-e autorizada."); break;
    case pnContingenciaPreparada:
        texto = QStringLiteral("Contingencia preparada. A entrega impressa ainda precisa ser tratada.");
        break;
    case pnAguardandoConsulta: texto = QStringLiteral("A pendencia foi mantida para recuperacao. ") + r.Mensagem; break;
    case pnIntervencao: texto = QStringLiteral("Pendencia fiscal exige tratamento: ") + r.Mensagem; break;
    }
    // This overrides the text chosen above: the main document is already authorised and what
    // remains concerns the original note. The test on pnAutorizada comes earlier, so an authorised
    // result makes no further call to documentoPrincipal.
    if (!r.IDDocumento.isEmpty() && r.Situacao != pnAutorizada &&
        documentoPrincipal().Estado == QLatin1String("AUTORIZADO"))
        texto = QStringLiteral("NFC-e autorizada. Regularizacao da nota original pendente: ") + r.Mensagem;
    return texto;
}

QString TextoConsultaComercial(const TResultadoProcessamentoNFCe& r) {
    if (r.Situacao == pnAutorizada) return QStringLiteral("Autorizacao conciliada no PDV.");
    // Only the authorised state has its own text here; every other one shows its message, or the
    // pending text when it has none.
    return r.Mensagem.isEmpty() ? QStringLiteral("Consulta pendente.") : r.Mensagem;
}

QString TextoRetornoLegado(const TRetornoFiscal& t, bool confirmado, const QString& emissaoCupom) {
    if (t.Tipo == rfAutorizado) {
        // The issue time is mentioned only when given. Below, both values go into one arg call, so
        // neither can be mistaken for a placeholder of the other.
        if (emissaoCupom.isEmpty())
            return QStringLiteral("Autorizacao conciliada no PDV. Protocolo %1.").arg(t.Protocolo);
        return QStringLiteral("Autorizacao conciliada no PDV para o cupom de %1. Protocolo %2.")
            .arg(emissaoCupom, t.Protocolo);
    }
    // Without confirmation and without a positive code there is no number worth showing, so the
    // message stands alone. With code 0 but confirmado true, the next branch still prints the
    // code.
    if (!confirmado && t.CStat <= 0) return t.Mensagem;
    if (confirmado)
        return QStringLiteral("Retorno SEFAZ %1. Autorizacao ainda nao conciliada no PDV. %2")
            .arg(t.CStat)
            .arg(t.Mensagem);
    return QStringLiteral("%1 - %2").arg(t.CStat).arg(t.Mensagem);
}

TPrazoOffline ApurarPrazoOffline(const QString& erroCalendario, const std::function<TPrazoOffline()>& calcular) {
    TPrazoOffline prazo;
    // A calendar that failed to load settles the answer, and calcular is not called. In both
    // failure cases the reason travels in Mensagem, so callers must look there and not expect an
    // exception.
    if (!erroCalendario.isEmpty()) {
        prazo.Mensagem = erroCalendario;
        return prazo;
    }
    try {
        return calcular();
    } catch (const Kestro::Exception&) {
        prazo = {};
        prazo.Mensagem = QStringLiteral(
            "Prazo legal nao apurado: confira o XML e o calendario fiscal. A fila de envio continua ativa.");
        return prazo;
    }
}

TSituacaoXMLLegado DiagnosticarXMLLegado(const QString& chave, const QString& xml, const QString& protocolo,
                                         ILeitorDocumentoHistorico& leitor, bool offline, int ambiente, int status) {
    // The tests run from the most basic fault to the finest, and the first that applies names the
    // situation. A key that is not 44 characters long ends it before the XML is looked at.
    if (chave.size() != 44) return xlSemChave;
    if (xml.trimmed().isEmpty()) return xlRecuperar;
    TIdentificacaoDocumentoHistorico lido;
    try {
        lido = leitor.Ler(xml);
    } catch (const EArgumentException&) {
        return xlRecuperar;
    }
    // From here the XML is readable, and it must belong to this key and this environment before
    // its protocol is compared.
    if (lido.Chave != chave) return xlOutraChave;
    if (lido.Ambiente != ambiente) return xlForaDoAmbiente;
    // The recorded protocol counts only together with status 100 or 150; otherwise the note still
    // has to be consulted or sent.
    if (protocolo.isEmpty() || (status != 100 && status != 150)) return xlConsultarOuEnviar;
    if (lido.Protocolo == protocolo) return xlIntegro;
    // What is left is a protocol on record that the XML does not show. For an offline note whose
    // XML has none, it can be completed; a different protocol in the XML, or a note that was not
    // offline, leads back to consulting or sending.
    if (!offline || !lido.Protocolo.isEmpty()) return xlConsultarOuEnviar;
    return xlCompletarProtocolo;
}

TAcoesManutencaoNFCe DefinirAcoesManutencao(bool temLinha, bool temProtocolo, bool possuiXML, bool naoFiscal,
                                            const QString& situacao, bool vendaPersistida, bool offline) {
    TAcoesManutencaoNFCe a;
    // Non-fiscal sales are settled here and return early, so the fields not assigned in this
    // branch keep the struct's defaults.
    if (naoFiscal) {
        a.Imprimir = temLinha && (possuiXML || vendaPersistida);
        a.ExibirItens = temLinha;
        // A sale already in situation "C" cannot be cancelled again, whereas the fiscal branch
        // below keeps the action for "C" under another title.
        a.Cancelar = temLinha && vendaPersistida && situacao != QLatin1String("C");
        a.TituloCancelamento = QStringLiteral("Cancelar venda nao fiscal");
        return a;
    }
    // An offline note may be printed before it has a protocol; any other needs one.
    a.Imprimir = temLinha && (temProtocolo || offline);
    a.AbrirXML = temLinha && possuiXML;
    a.ExibirItens = temLinha;
    // Once there is a protocol, consulting is offered only for a stored sale; without one, having
    // the XML is enough.
    a.Consultar = temLinha && possuiXML && (vendaPersistida || !temProtocolo);
    a.AtualizarXML = temLinha && !temProtocolo;
    // One flag serves two actions: "F" offers the cancellation, and "C" offers to consult the one
    // already made, as the title shows.
    a.Cancelar = temLinha && (situacao == QLatin1String("F") || situacao == QLatin1String("C"));
    a.TituloCancelamento = temLinha && situacao == QLatin1String("C") ? QStringLiteral("Consultar cancelamento")
                                                                      : QStringLiteral("Cancelar NFC-e");
    return a;
}

bool PrazoOfflineAplicavel(const QString& situacao, const QString& offline, const QString& protocolo) {
    // The deadline concerns a note in situation "F", issued offline and still without protocol;
    // once a protocol is recorded the answer turns false.
    return situacao == QLatin1String("F") && offline == QLatin1String("S") && protocolo.isEmpty();
}

void EscolherImpressao(const std::function<QString()>& buscarVenda, const std::function<QString()>& buscarCorrecao,
                       const std::function<void(const QString&)>& imprimirVenda,
                       const std::function<void()>& imprimirDANFELegado,
                       const std::function<void(const QString&)>& imprimirCorrecao) {
    // The lookups go from the sale to the correction, and the legacy DANFE is the last resort.
    // Exactly one print callback runs, and buscarCorrecao is not called when a sale is found.
    const QString venda = buscarVenda();
    if (!venda.isEmpty()) {
        imprimirVenda(venda);
        return;
    }
    const QString correcao = buscarCorrecao();
    if (!correcao.isEmpty())
        imprimirCorrecao(correcao);
    else
        imprimirDANFELegado();
}

} // namespace Kestro::PDV::Fiscal::Manutencao
