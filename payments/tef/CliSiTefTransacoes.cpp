// The CliSiTef back end: payments, administrative functions, cancellations,
// confirmation, pending transactions and the pin pad.
#include <QFile>
#include <algorithm>

#include "foundation/core/PontoFalha.h"
#include "payments/tef/CliSiTef.h"
#include "payments/tef/internal/FlagEscopo.h"
#include "payments/tef/internal/TextoTEF.h"

namespace Kestro::PDV::TEF {

using Interno::Para8Bits;
using Interno::ValorDuasCasas;

namespace {

// Turns the payment method and the accepted cards into the function number that ExecutarTransacao
// receives. Cash, cheque and virtual wallet are settled by the method alone, and the card set
// matters for the remaining methods.
int FuncaoPagamento(TKacTEFModalidadePagamento modalidade, const TKacTEFTiposCartao& cartoes) {
    switch (modalidade) {
    case TKacTEFModalidadePagamento::tefmpDinheiro: return 0;
    case TKacTEFModalidadePagamento::tefmpCheque: return 1;
    case TKacTEFModalidadePagamento::tefmpCarteiraVirtual: return 122;
    default: break;
    }
    // An empty set, or one holding both credit and debit, gives the general function 0. Otherwise
    // the order of the tests decides: a set of debit and voucher yields 2, because debit is asked
    // before voucher. Reordering these lines changes the function for mixed sets.
    const auto aceita = [&](TKacTEFTipoCartao t) { return cartoes.count(t) > 0; };
    if (cartoes.empty() || (aceita(TKacTEFTipoCartao::teftcCredito) && aceita(TKacTEFTipoCartao::teftcDebito)))
        return 0;
    if (aceita(TKacTEFTipoCartao::teftcDebito)) return 2;
    if (aceita(TKacTEFTipoCartao::teftcCredito)) return 3;
    if (aceita(TKacTEFTipoCartao::teftcVoucher)) return 5;
    if (aceita(TKacTEFTipoCartao::teftcFrota)) return 7;
    if (aceita(TKacTEFTipoCartao::teftcPrivateLabel)) return 15;
    return 0;
}

const QString RestricaoDebito = QStringLiteral("19;3003;3024;3031");
const QString RestricaoCredito = QStringLiteral("36;3004;3049;3052;3053;3480");

// The menu codes CliSiTef hides for this payment, each group followed by ";".
QString Restricoes(int funcao, TKacTEFModalidadeFinanciamento financiamento) {
    // Groups may overlap, for instance 3988 occurs in two of them. That does no harm, since
    // EfetuarPagamento passes the result through NormalizarRestricoes, which sorts the codes and
    // drops repetitions.
    QStringList grupos;
    if (funcao != 0 && funcao != 1) grupos << QStringLiteral("10");
    if (funcao == 2) grupos << RestricaoDebito;
    if (funcao == 3) grupos << RestricaoCredito;
    const QString parcelados = QStringLiteral("16;24;26;34");
    // Each financing case lists the groups of the other kinds and leaves out its own: cash payment
    // omits the list in parcelados, and the pre-dated case omits "17;45". A financing outside
    // these four adds nothing, so with function 0 or 1 the result is empty.
    switch (financiamento) {
    case TKacTEFModalidadeFinanciamento::tefmfAVista:
        grupos << QStringLiteral("18;35;44") << QStringLiteral("17;45") << QStringLiteral("28;3988")
               << QStringLiteral("27;3988");
        // Function 0 has not settled on debit or credit, so both lists go in here. Functions 2 and
        // 3 already received theirs above.
        if (funcao == 0) grupos << RestricaoDebito << RestricaoCredito;
        break;
    case TKacTEFModalidadeFinanciamento::tefmfParceladoEmissor:
        grupos << parcelados << QStringLiteral("17;45") << QStringLiteral("27;3988");
        break;
    case TKacTEFModalidadeFinanciamento::tefmfParceladoEstabelecimento:
        grupos << parcelados << QStringLiteral("17;45") << QStringLiteral("28;3988");
        break;
    case TKacTEFModalidadeFinanciamento::tefmfPredatado:
        grupos << parcelados << QStringLiteral("28;3988") << QStringLiteral("27;3988");
        break;
    default: break;
    }
    QString r;
    for (const QString& g : grupos)
        r += g + u';';
    return r;
}

// Numbers sorted, zeros and repetitions dropped.
QStringList NormalizarRestricoes(const QString& texto) {
    // Line breaks count as separators like ";". Text that is not a number becomes zero and
    // disappears with the zeros, so "3;;x;10;3" ends as 3 and 10.
    QStringList itens;
    for (QString item : QString(texto).replace(u'\n', u';').replace(u'\r', u';').split(u';')) {
        bool ok = false;
        const int n = item.trimmed().toInt(&ok);
        // Padding to five digits makes the text sort agree with numeric order: "00003" comes
        // before "00010", whereas "3" would come after "10". This holds for codes of up to five
        // digits.
        itens << QStringLiteral("%1").arg(ok ? n : 0, 5, 10, QLatin1Char('0'));
    }
    std::sort(itens.begin(), itens.end());
    // After sorting, the zeros stand at the front, so removing from there until another value
    // appears is enough.
    while (!itens.isEmpty() && itens.first() == u"00000")
        itens.removeFirst();
    // std::unique drops only neighbouring repetitions and therefore depends on the sort above.
    itens.erase(std::unique(itens.begin(), itens.end()), itens.end());
    QStringList r;
    for (const QString& i : itens)
        r << QString::number(i.toInt());
    return r;
}

// Maps an administrative operation to its function number. Zero is a valid result here, so an
// unsupported operation is reported as -1 and callers must test for a negative value. The
// communication test and the version query share 111.
int FuncaoAdministrativa(TKacTEFOperacao operacao) {
    switch (operacao) {
    case TKacTEFOperacao::tefopPagamento: return 0;
    case TKacTEFOperacao::tefopConsultaCheque: return 1;
    case TKacTEFOperacao::tefopAdministrativo: return 110;
    case TKacTEFOperacao::tefopTesteComunicacao:
    case TKacTEFOperacao::tefopVersao: return 111;
    case TKacTEFOperacao::tefopReimpressao: return 112;
    case TKacTEFOperacao::tefopPreAutorizacao: return 115;
    case TKacTEFOperacao::tefopPagamentoConta: return 310;
    case TKacTEFOperacao::tefopPrePago: return 314;
    case TKacTEFOperacao::tefopConsultaSaldo: return 600;
    case TKacTEFOperacao::tefopFechamento: return 999;
    default: return -1;
    }
}

// Smallest and largest length accepted for a pin pad entry. A pair of zeros means that no default
// is known for the kind of data.
struct TTamanhos {
    int Minimo, Maximo;
};

// Gives ObterDadoPinPad its lengths when the caller left both at zero. A telephone number, for
// example, may have 8 or 9 digits, and 10 or 11 once the area code is included.
TTamanhos TamanhosPadrao(TKacTEFAPIDadoPinPad dado) {
    using D = TKacTEFAPIDadoPinPad;
    switch (dado) {
    case D::dpDDD:
    case D::dpRedDDD:
    case D::dpCodSeguranca: return {3, 3};
    case D::dpFone:
    case D::dpRedFone: return {8, 9};
    case D::dpDDDeFone:
    case D::dpRedDDDeFone: return {10, 11};
    case D::dpCPF:
    case D::dpRedCPF: return {11, 11};
    case D::dpRG:
    case D::dpRedRG: return {5, 11};
    case D::dp4UltDigitos:
    case D::dpDataDDMM:
    case D::dpAnoAAAA:
    case D::dpDataNascimentoDDMM:
    case D::dpAnoNascimentoAAAA: return {4, 4};
    case D::dpCNPJ:
    case D::dpRedCNPJ: return {14, 14};
    case D::dpDataDDMMAAAA:
    case D::dpDataNascimentoDDMMAAAA: return {8, 8};
    case D::dpDataDDMMAA:
    case D::dpDataNascimentoDDMMAA: return {6, 6};
    case D::dpDiaDD:
    case D::dpMesMM:
    case D::dpAnoAA:
    case D::dpDiaNascimentoDD:
    case D::dpMesNascimentoMM:
    case D::dpAnoNascimentoAA: return {2, 2};
    case D::dpNotaAtendimento:
    case D::dpPesquisaSatisfacao0_10:
    case D::dpAvalieAtendimento0_10: return {1, 2};
    case D::dpNumeroParcelas: return {1, 3};
    default: return {0, 0};
    }
}

} // namespace

// --- Payment, administration, cancellation --------------------------------------------------------

bool TKacTEFAPIClassCliSiTef::EfetuarPagamento(Currency valorPagto, TKacTEFModalidadePagamento modalidade,
                                               const TKacTEFTiposCartao& cartoesAceitos,
                                               TKacTEFModalidadeFinanciamento financiamento, int parcelas,
                                               const QDate& dataPreDatado, const QString& dadosAdicionais) {
    // A payment needs a sale identifier that is not blank and a value above zero. The identifier
    // also serves later as the document in FinalizarRequisicao when no other is given.
    TKacTEFAPIComum& c = Componente();
    if (c.RespostasTEF().IdentificadorTransacao().trimmed().isEmpty())
        c.DoException(QStringLiteral("IdentificadorVenda não pode ser vazio"));
    if (valorPagto <= Currency()) c.DoException(QStringLiteral("Valor do Pagamento inválido"));

    // The function must be known before the restrictions are built, as Restricoes depends on it.
    const int funcao = FuncaoPagamento(modalidade, cartoesAceitos);
    QString texto;
    if (!dadosAdicionais.trimmed().isEmpty()) texto += u';' + dadosAdicionais.trimmed();
    if (!fParamAdicFuncao.Text().trimmed().isEmpty()) texto += u';' + fParamAdicFuncao.Text().trimmed();
    // Outer separators and brackets must go before the split: a bracket stuck to the first or last
    // code would keep it from being read as a number, and NormalizarRestricoes would drop it.
    while (!texto.isEmpty() && (texto.front() == u';' || texto.front() == u'['))
        texto.remove(0, 1);
    while (!texto.isEmpty() && (texto.back() == u';' || texto.back() == u']'))
        texto.chop(1);
    // The built-in restrictions are a fallback. Once the caller or fParamAdicFuncao supplies text,
    // that text replaces them entirely and is not merged with them.
    if (texto.isEmpty()) texto = Restricoes(funcao, financiamento);
    if (!texto.isEmpty()) {
        // An input of "[27;3;27]" arrives here as "27;3;27" and is stored as the single line
        // "[3;27]". If no usable code is left, fParamAdicFuncao stays as it was.
        const QStringList itens = NormalizarRestricoes(texto);
        if (!itens.isEmpty()) {
            // The former content was already taken into texto, so clearing first keeps it from
            // being sent twice.
            fParamAdicFuncao.Clear();
            fParamAdicFuncao.Add(u'[' + itens.join(u';') + u']');
        }
    }
    // These values must be in fRespostasPorTipo before ExecutarTransacao runs. Zero instalments or
    // an invalid date leave the entry unset. The date is day first: 5 March 2024 becomes
    // "05032024".
    if (parcelas > 0) fRespostasPorTipo.SetValueInfo(505, QString::number(parcelas));
    if (dataPreDatado.isValid())
        fRespostasPorTipo.SetValueInfo(506, dataPreDatado.toString(QStringLiteral("ddMMyyyy")));
    return ExecutarTransacao(funcao, valorPagto);
}

bool TKacTEFAPIClassCliSiTef::EfetuarAdministrativa(TKacTEFOperacao operacaoAdm) {
    const int funcao = FuncaoAdministrativa(operacaoAdm);
    // A negative code stops here and does not reach the text overload, which would accept "-1" as
    // an ordinary number.
    if (funcao < 0) {
        Componente().DoException(
            QStringLiteral("Função Administrativa: %1 não suportada por: %2").arg(Nome(operacaoAdm), NomeClasse()));
        return false;
    }
    return EfetuarAdministrativa(QString::number(funcao));
}

// Takes a function number as text. Blank or non-numeric text falls back to 110, the same function
// as the general administrative operation. The transaction runs with a default Currency as its
// value.
bool TKacTEFAPIClassCliSiTef::EfetuarAdministrativa(const QString& codOperacaoAdm) {
    bool ok = false;
    int funcao = codOperacaoAdm.trimmed().toInt(&ok);
    if (!ok) funcao = 110;
    return ExecutarTransacao(funcao, Currency());
}

bool TKacTEFAPIClassCliSiTef::CancelarTransacao(const QString& nsu, const QString&, const QDateTime& dataHoraTransacao,
                                                Currency valor, const QString& codigoFinalizacao, const QString&) {
    // The details of the original transaction are stored by type before the function starts. The
    // same amount, formatted by ValorDuasCasas, goes under both 146 and 147.
    const QString texto = ValorDuasCasas(valor);
    fRespostasPorTipo.SetValueInfo(146, texto);
    fRespostasPorTipo.SetValueInfo(147, texto);
    fRespostasPorTipo.SetValueInfo(515, dataHoraTransacao.date().toString(QStringLiteral("ddMMyyyy")));
    fRespostasPorTipo.SetValueInfo(516, nsu);
    // The first two characters of codigoFinalizacao choose the function: "01" gives 211 and "02"
    // gives 210. Anything else, including text that is not a number, keeps OperacaoCancelamento.
    int funcao = OperacaoCancelamento;
    bool ok = false;
    const int tipo = codigoFinalizacao.left(2).toInt(&ok);
    if (ok && tipo == 1) funcao = 211;
    if (ok && tipo == 2) funcao = 210;
    return ExecutarTransacao(funcao, valor);
}

// --- Confirmation -------------------------------------------------------------------------------

void TKacTEFAPIClassCliSiTef::FinalizarTransacao(const QString& rede, const QString& nsu,
                                                 const QString& codigoFinalizacao, const QString& documentoVinculado,
                                                 TKacTEFStatusTransacao status) {
    // Just the two success statuses confirm; every other status is sent on as an undo.
    const bool confirmar = status == TKacTEFStatusTransacao::tefstsSucessoAutomatico ||
                           status == TKacTEFStatusTransacao::tefstsSucessoManual;
    TKacTEFAPIRespostas& respostas = Componente().RespostasTEF();
    QString documento;
    QDateTime momento;
    // These starting values cover the case where no stored response matches: the call is still
    // sent, and FinalizarRequisicao fills an empty document or invalid moment from the current
    // sale.
    bool enviar = true;
    QString linhaIndividual;
    // A matching response supplies the moment of its own sale, which may differ from the current
    // one, and decides whether anything is sent. Any text other than exactly "True" in its
    // Confirmar field suppresses the call.
    const auto regraDaResposta = [&](const TKacTEFResp& r) {
        momento = r.LeInformacao(Interno::Campo, Interno::Momento).AsTimeStamp();
        enviar = r.LeInformacao(Interno::Campo, Interno::Confirmar).AsString() == u"True";
    };
    // With an NSU, or without a finalization code, the response is searched by its keys. With a
    // finalization code alone, that code is taken as the document number. Entries made by
    // CarregarRespostasPendentes take this second path, as their NSU is empty and their
    // Finalizacao holds the document.
    if (!nsu.isEmpty() || codigoFinalizacao.isEmpty()) {
        const int i = respostas.AcharTransacao(rede, nsu, codigoFinalizacao, documentoVinculado);
        if (i >= 0) {
            const TKacTEFResp& r = respostas.Items(i);
            documento = r.DocumentoVinculado;
            regraDaResposta(r);
            if (FinalizarTransacaoIndividual) {
                // Narrows the call to one payment of the document. The line is added to the shared
                // parameter list, so it has to be removed again before the next call.
                linhaIndividual = QStringLiteral("{NumeroPagamentoCupom=%1}").arg(r.IdPagamento);
                fParamAdicFinalizacao.Add(linhaIndividual);
            }
        }
    } else {
        documento = codigoFinalizacao;
        for (int i = 0; i < respostas.Count(); ++i)
            if (respostas.Items(i).DocumentoVinculado == documento) {
                // The first response of the document is enough, because the call on this path
                // addresses the document and not a single payment.
                regraDaResposta(respostas.Items(i));
                break;
            }
    }
    // The line of this call goes away again, also when the call raised.
    const auto restaurar = [&] {
        // Searching from the end removes the line this call appended, even if an equal line was in
        // the list before.
        if (!linhaIndividual.isEmpty())
            fParamAdicFinalizacao.RemoveAt(
                static_cast<int>(fParamAdicFinalizacao.Linhas().lastIndexOf(linhaIndividual)));
        fIniciouRequisicao = false;
    };
    try {
        if (enviar) FinalizarRequisicao(confirmar, documento, momento);
    } catch (...) {
        restaurar();
        throw;
    }
    restaurar();
}

// Sends an undo directly, with no additional parameters and without consulting or updating
// fDocumentosFinalizados. The caller supplies the document, date and time already converted to
// bytes.
void TKacTEFAPIClassCliSiTef::DesfazerRequisicao(const QByteArray& documento, const QByteArray& data,
                                                 const QByteArray& hora) {
    const Interno::TFlagEscopo encerrar(fIniciouRequisicao);
    fTEFCliSiTefAPI.FinalizaFuncaoSiTefInterativo(0, documento, data, hora, QByteArray());
}

void TKacTEFAPIClassCliSiTef::FinalizarRequisicao(bool confirmar, QString documento, QDateTime momento) {
    TKacTEFAPIRespostas& respostas = Componente().RespostasTEF();
    // Both fallbacks come from the current sale. They have to run before the check for repetition,
    // which needs the final document number.
    if (documento.isEmpty()) documento = respostas.IdentificadorTransacao();
    if (!momento.isValid()) momento = respostas.DataHoraIdentificador();
    // The check is skipped in individual mode, where several payments of one document each need
    // their own call. Splitting at "|" compares whole numbers, so document "12" is not mistaken
    // for "123". The document is noted before the library call, so a repetition is ignored even if
    // the first call raised.
    if (!FinalizarTransacaoIndividual) {
        // One confirmation or undo per document within a request.
        if (fDocumentosFinalizados.split(u'|', Qt::SkipEmptyParts).contains(documento)) return;
        fDocumentosFinalizados += documento + u'|';
    }
    // The lines are joined without a separator, so "{A=1}" and "{B=2}" become "{A=1}{B=2}". Each
    // line must therefore carry its own delimiters.
    QString parametros;
    for (const QString& l : fParamAdicFinalizacao.Linhas())
        parametros += l.trimmed();
    // The date is year first here, unlike the day-first dates stored under 506 and 515.
    fTEFCliSiTefAPI.FinalizaFuncaoSiTefInterativo(
        confirmar ? 1 : 0, Para8Bits(documento), momento.toString(QStringLiteral("yyyyMMdd")).toLatin1(),
        momento.toString(QStringLiteral("HHmmss")).toLatin1(), Para8Bits(parametros));
}

// Settles the last response through FinalizarTransacao and then informs the operator. That method
// returns no result, so the message follows the requested status; if it raises, no message is
// shown.
void TKacTEFAPIClassCliSiTef::ResolverTransacaoPendente(TKacTEFStatusTransacao status) {
    TKacTEFAPI& c = ComponenteAPI();
    const TKacTEFResp& r = c.UltimaRespostaTEF();
    FinalizarTransacao(r.Rede, r.NSU, r.Finalizacao, r.DocumentoVinculado, status);
    const bool sucesso = status == TKacTEFStatusTransacao::tefstsSucessoAutomatico ||
                         status == TKacTEFStatusTransacao::tefstsSucessoManual;
    QString mensagem;
    if (!sucesso) {
        mensagem = QStringLiteral("Transação T.E.F. não efetuada.");
    } else {
        // The linked document is preferred for the message, and the finalization code stands in
        // when it is blank.
        const QString documento =
            r.DocumentoVinculado.trimmed().isEmpty() ? r.Finalizacao : r.DocumentoVinculado.trimmed();
        mensagem = QStringLiteral("Transação T.E.F. realizada com sucesso.\nPara reimpressão, favor solicitar o último "
                                  "cupom.\n%1\nNo caso da Cielo, utilize apenas os 6 últimos dígitos")
                       .arg(documento);
    }
    if (c.QuandoExibirMensagem) c.QuandoExibirMensagem(mensagem, TKacTEFAPITela::telaOperador, 0);
}

// Makes no library call itself; it just overwrites the last return code, so the abort takes effect
// where that code is next read.
void TKacTEFAPIClassCliSiTef::AbortarTransacaoEmAndamento() { fUltimoRetornoAPI = StatusAbortado; }

// --- Pending transactions ---------------------------------------------------------------------

void TKacTEFAPIClassCliSiTef::CarregarRespostasPendentes(TKacTEFAPIRespostas& respostas) {
    // Stored responses are loaded and tidied before the library is queried, so that the pending
    // items it reports can be compared with what is already known here.
    respostas.CarregarRespostasDoDiretorioTrabalho();
    // What a crash left between storing a response and removing its safety copy.
    for (const QString& copia : respostas.CopiasDescartadas()) {
        Componente().GravarLog(QStringLiteral("Copia de seguranca de resposta ja armazenada removida: ") + copia);
        QFile::remove(copia);
        PontoFalha("tef.copia_seguranca.descartada");
    }
    // Safety copies whose confirmation was already sent have nothing left to settle.
    for (int i = respostas.Count() - 1; i >= 0; --i) {
        // Walking backwards keeps the remaining indexes valid, since each removal shifts the later
        // entries down.
        const TKacTEFResp& r = respostas.Items(i);
        if (r.LeInformacao(Interno::Campo, Interno::CNFEnviado).AsString() == u"S" &&
            r.LeInformacao(Interno::Campo, Interno::Funcao).AsString() == u"999")
            respostas.ApagarRespostaTEF(i);
    }
    // Taken before the query and the additions below, this limit confines the comparison to
    // responses loaded from disk. Two reported rows with the same document and moment are thus
    // both added.
    const int conhecidas = respostas.Count();
    // The flag stays false and the list empty while the query runs. If it raises, an empty list
    // can still be told apart from a query that found nothing.
    fConsultouPendencias = false;
    fDocumentosPendentes.clear();
    const bool consultou = ExecutarTransacao(130, Currency());
    const TKacTEFRespCliSiTef& consulta = Ultima();
    fConsultouPendencias = consultou;
    if (consulta.LeInformacao(210).AsInteger() == 0) return;

    // Rows are numbered from 1 and end at the first blank document.
    for (int i = 1;; ++i) {
        const QString documento = consulta.LeInformacao(160, i).AsTexto().trimmed();
        if (documento.isEmpty()) break;
        // Added before the comparison, so the list names each reported document, including those
        // already stored here.
        fDocumentosPendentes << documento;
        const QString indice = consulta.LeInformacao(161, i).AsTexto().trimmed();
        // The two parts are joined to match the form of the stored Momento field, which
        // FinalizarTransacao later reads as a timestamp.
        const QString momento =
            consulta.LeInformacao(163, i).AsTexto().trimmed() + consulta.LeInformacao(164, i).AsTexto().trimmed();
        const Currency valor = consulta.LeInformacao(1319, i).AsValor();
        bool conhecida = false;
        for (int k = 0; k < conhecidas && !conhecida; ++k) {
            const TKacTEFResp& r = respostas.Items(k);
            // Both document and moment must agree. The same document at another moment counts as a
            // separate pending item.
            conhecida = r.LeInformacao(Interno::Campo, Interno::DocumentoVinculado).AsString() == documento &&
                        r.LeInformacao(Interno::Campo, Interno::Momento).AsString() == momento;
        }
        if (conhecida) continue;
        TKacTEFRespCliSiTef nova;
        nova.Conteudo.GravaInformacao(Interno::Campo, Interno::Header, QStringLiteral("CRT"));
        nova.Conteudo.GravaInformacao(Interno::Campo, Interno::DocumentoVinculado, documento);
        nova.Conteudo.GravaInformacao(Interno::Campo, Interno::IdPagamento, indice);
        nova.Conteudo.GravaInformacao(Interno::Campo, Interno::Momento, momento);
        // Without "True" here FinalizarTransacao would skip the call and the item could not be
        // settled.
        nova.Conteudo.GravaInformacao(Interno::Campo, Interno::Confirmar, QStringLiteral("True"));
        nova.Conteudo.GravaInformacao(105, 0, momento);
        nova.Conteudo.GravaValor(Interno::Campo, Interno::ValorTotal, valor);
        // Marks the entry as born from the query; DescartarConsultasPendencias recognises it by
        // this value.
        nova.Conteudo.GravaInformacao(Interno::Campo, Interno::Funcao, QStringLiteral("130"));
        nova.ConteudoToProperty();
        nova.Finalizacao = documento;
        nova.DocumentoVinculado = documento;
        // The last changes are made on the element held in the list, not on nova. The empty NSU
        // steers FinalizarTransacao to the search by document.
        TKacTEFResp& guardada = respostas.Items(respostas.AdicionarRespostaTEF(nova));
        guardada.NSU.clear();
        guardada.SetCNFEnviado(false);
        guardada.Confirmar = true;
    }
}

// Removes the entries of one document that came from the pending query and returns how many went.
// An entry with an NSU, another function or a confirmation already sent is kept.
int TKacTEFAPIClassCliSiTef::DescartarConsultasPendencias(TKacTEFAPIRespostas& respostas, const QString& documento) {
    int removidas = 0;
    for (int i = respostas.Count() - 1; i >= 0; --i) {
        const TKacTEFResp& r = respostas.Items(i);
        if (r.DocumentoVinculado != documento ||
            r.LeInformacao(Interno::Campo, Interno::Funcao).AsString().trimmed() != u"130" ||
            !r.NSU.trimmed().isEmpty() || r.CNFEnviado())
            continue;
        Componente().GravarLog(QStringLiteral("Consulta de pendencias que a CliSiTef nao lista mais removida: ") +
                               documento);
        respostas.ApagarRespostaTEF(i); // the file goes with it (tef.resposta.removida)
        ++removidas;
    }
    return removidas;
}

// --- Pin pad -----------------------------------------------------------------------------

void TKacTEFAPIClassCliSiTef::ExibirMensagemPinPad(const QString& mensagem) {
    fTEFCliSiTefAPI.EscreveMensagemPinPad(Para8Bits(FormatarMensagemPinPad(mensagem)));
}

// Asks the customer for one piece of data on the pin pad and returns it trimmed. The card number
// is refused. A timeOut of 30000 becomes 30, 500 becomes 5, and values up to 100 pass unchanged.
QString TKacTEFAPIClassCliSiTef::ObterDadoPinPad(TKacTEFAPIDadoPinPad tipoDado, int timeOut, int minLen, int maxLen) {
    if (tipoDado == TKacTEFAPIDadoPinPad::dpNumeroCartao) {
        Componente().DoException(
            QStringLiteral("Captura Tipo: %1 não suportada por: %2").arg(Nome(tipoDado), NomeClasse()));
        return {};
    }
    // The code is the enumerator's position plus one in upper-case hexadecimal: position 9 gives
    // "A" and position 15 gives "10". The order of TKacTEFAPIDadoPinPad is therefore part of the
    // protocol, and inserting an enumerator would shift the codes after it.
    const QString codigo = QString::number(static_cast<int>(tipoDado) + 1, 16).toUpper();
    // Defaults apply when both lengths are zero. A minimum of 0 with a maximum of 5 is passed on
    // as given.
    if (minLen == 0 && maxLen == 0) {
        const TTamanhos t = TamanhosPadrao(tipoDado);
        minLen = t.Minimo;
        maxLen = t.Maximo;
    }
    // Milliseconds to whole seconds; hundredths too.
    if (timeOut > 1000)
        timeOut /= 1000;
    else if (timeOut > 100)
        timeOut /= 100;
    // All four entries must be in place before function 789 starts; its answer is read back under
    // 2971.
    fRespostasPorTipo.SetValueInfo(2967, codigo);
    fRespostasPorTipo.SetValueInfo(2968, QString::number(minLen));
    fRespostasPorTipo.SetValueInfo(2969, QString::number(maxLen));
    fRespostasPorTipo.SetValueInfo(2970, QString::number(timeOut));
    // A failed capture gives an empty string, which the caller cannot tell from an empty answer.
    if (!ExecutarTransacao(789, Currency())) return {};
    return Ultima().LeInformacao(2971).AsTexto().trimmed();
}

uint8_t TKacTEFAPIClassCliSiTef::VerificarPresencaPinPad() { return fTEFCliSiTefAPI.VerificaPresencaPinPad() ? 1 : 0; }

// Returns the first of the two version texts the library delivers. A status other than zero is
// translated and raised through DoException.
QString TKacTEFAPIClassCliSiTef::VersaoAPI() {
    QString versao, versaoI;
    const int sts = fTEFCliSiTefAPI.ObtemVersao(versao, versaoI);
    if (sts != 0) Componente().DoException(TKacTEFCliSiTefAPI::TraduzirErroTransacao(sts));
    return versao;
}

} // namespace Kestro::PDV::TEF
