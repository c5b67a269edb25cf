/*
 * Supplies the fixed texts and fallback values of the event model. One constant table, keyed by
 * event type, holds the text written in the XML and the description shown to people, and both
 * lookups read from it. They differ for a type that is not listed: the XML text comes back empty,
 * while the printable description is "Não Definido". The remaining accessors derive a value when
 * none was given: the standard condition of use for an empty text, and the authority code from the
 * access key. The table and the condition text are the only shared data, and neither changes after
 * it is built.
 */
#include "nfce/sefaz/nfe/EventoNFe.h"

#include <QHash>

namespace Kestro::PDV::Fiscal::NFe {

// SetxCondUso stores this text whenever it is given nothing, so an edit here reaches every
// correction letter relying on the default. Adjacent literals are joined as they stand, which is
// why each piece but the last ends in a space. As a namespace-scope object it should not be read
// by static initialisers of other source files, since their order is not fixed.
const QString kCondicaoUsoCCe = QStringLiteral(
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de 1970 e "
    "pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o erro nao "
    "esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de calculo, "
    "aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de dados "
    "cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.");

namespace {

// Both pointers refer to string literals, which live as long as the program, so nothing is freed.
// Their bytes are UTF-8 and must be decoded as such, or the accented letters are garbled.
struct TTextos {
    // Goes into descEvento, so spelling and accents matter: the older events are written without
    // them, the tax-reform ones with them.
    const char* desc;
    const char* descricao; // nullptr: the same as desc
};

// Built on the first call, in a way C++ makes thread-safe, and returned by reference so that
// repeated lookups share one table. Keys are the enumerator values as int. For example, teCCe has
// "Carta de Correcao" for the XML and "CARTA DE CORREÇÃO ELETRÔNICA" for display, while
// teCTeCancelado has nullptr as its second text and shows "CT-e Cancelado" in both places. A type
// added to the enumeration needs an entry here, or its descEvento text is empty.
const QHash<int, TTextos>& Catalogo() {
    static const QHash<int, TTextos> c = {
        {teCCe, {"Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"}},
        {teCancelamento, {"Cancelamento", "CANCELAMENTO DE NF-e"}},
        {teManifDestConfirmacao, {"Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO"}},
        {teManifDestCiencia, {"Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"}},
        {teManifDestDesconhecimento, {"Desconhecimento da Operacao", "DESCONHECIMENTO DA OPERAÇÃO"}},
        {teManifDestOperNaoRealizada, {"Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"}},
        {teEncerramento, {"Encerramento", "ENCERRAMENTO"}},
        {teEPEC, {"EPEC", "EPEC"}},
        {teInclusaoCondutor, {"Inclusao Condutor", "INCLUSAO CONDUTOR"}},
        {teMultiModal, {"Registro Multimodal", "REGISTRO MULTIMODAL"}},
        {teRegistroPassagem, {"Registro de Passagem", "REGISTRO DE PASSAGEM"}},
        {teRegistroPassagemBRId, {"Registro de Passagem BRId", "REGISTRO DE PASSAGEM BRId"}},
        {teEPECNFe, {"EPEC", "EPEC"}},
        {teRegistroCTe, {"CT-e Autorizado para NF-e", nullptr}},
        {teRegistroPassagemNFeCancelado, {"Registro de Passagem para NF-e Cancelado", nullptr}},
        {teRegistroPassagemNFeRFID, {"Registro de Passagem para NF-e RFID", nullptr}},
        {teCTeCancelado, {"CT-e Cancelado", nullptr}},
        {teMDFeCancelado, {"MDF-e Cancelado", nullptr}},
        {teVistoriaSuframa, {"Vistoria SUFRAMA", nullptr}},
        {tePedProrrog1, {"Pedido de Prorrogacao", nullptr}},
        {tePedProrrog2, {"Pedido de Prorrogacao", nullptr}},
        {teCanPedProrrog1, {"Cancelamento de Pedido de Prorrogacao", nullptr}},
        {teCanPedProrrog2, {"Cancelamento de Pedido de Prorrogacao", nullptr}},
        {teEventoFiscoPP1, {"Evento Fisco", nullptr}},
        {teEventoFiscoPP2, {"Evento Fisco", nullptr}},
        {teEventoFiscoCPP1, {"Evento Fisco", nullptr}},
        {teEventoFiscoCPP2, {"Evento Fisco", nullptr}},
        {teRegistroPassagemNFe, {"Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"}},
        {teConfInternalizacao, {"Confirmacao de Internalizacao da Mercadoria na SUFRAMA", nullptr}},
        {teCTeAutorizado, {"CT-e Autorizado", nullptr}},
        {teMDFeAutorizado, {"MDF-e Autorizado", nullptr}},
        {teMDFeAutorizado2, {"MDF-e Autorizado", nullptr}},
        {teMDFeCancelado2, {"MDF-e Cancelado", nullptr}},
        {teCancSubst, {"Cancelamento por substituicao", nullptr}},
        {teComprEntrega, {"Comprovante de Entrega do CT-e", nullptr}},
        {teComprEntregaNFe, {"Comprovante de Entrega da NF-e", nullptr}},
        {teCancComprEntregaNFe, {"Cancelamento Comprovante de Entrega da NF-e", nullptr}},
        {teAtorInteressadoNFe, {"Ator interessado na NF-e", nullptr}},
        {teInsucessoEntregaNFe, {"Insucesso na Entrega da NF-e", nullptr}},
        {teCancInsucessoEntregaNFe, {"Cancelamento Insucesso na Entrega da NF-e", nullptr}},
        {teConcFinanceira, {"ECONF", nullptr}},
        {teCancConcFinanceira, {"Cancelamento Conciliação Financeira", nullptr}},
        {teCancGenerico, {"Cancelamento de Evento", "Evento de Cancelamento"}},
        {tePagIntegLibCredPresAdq,
         {"Informação de efetivo pagamento integral para liberar crédito presumido do adquirente", nullptr}},
        {teImporALCZFM, {"Importação em ALC/ZFM não convertida em isenção", nullptr}},
        {tePerecPerdaRouboFurtoTranspContratFornec,
         {"Perecimento, perda, roubo ou furto durante o transporte contratado pelo fornecedor", nullptr}},
        {teFornecNaoRealizPagAntec, {"Fornecimento não realizado com pagamento antecipado", nullptr}},
        {teSolicApropCredPres, {"Solicitação de Apropriação de crédito presumido", nullptr}},
        {teDestItemConsPessoal, {"Destinação de item para consumo pessoal", nullptr}},
        {tePerecPerdaRouboFurtoTranspContratAqu,
         {"Perecimento, perda, roubo ou furto durante o transporte contratado pelo adquirente", nullptr}},
        {teAceiteDebitoApuracaoNotaCredito, {"Aceite de débito na apuração por emissão de nota de crédito", nullptr}},
        {teImobilizacaoItem, {"Imobilização de Item", nullptr}},
        {teSolicApropCredCombustivel, {"Solicitação de Apropriação de Crédito de Combustível", nullptr}},
        {teSolicApropCredBensServicos,
         {"Solicitação de Apropriação de Crédito para bens e serviços que dependem de atividade do adquirente", nullptr}},
        {teManifPedTransfCredIBSSucessao,
         {"Manifestação sobre Pedido de Transferência de Crédito de IBS em Operação de Sucessão", nullptr}},
        {teManifPedTransfCredCBSSucessao,
         {"Manifestação sobre Pedido de Transferência de Crédito de CBS em Operação de Sucessão", nullptr}},
        {teAtualizacaoDataPrevisaoEntrega, {"Atualização da Data de Previsão de Entrega", "Não Definido"}},
        {teVinculoPgto, {"Vinculacao Pagamento", nullptr}},
        {teCancVinculoPgto, {"Cancelamento Vinculacao Pagamento", nullptr}},
    };
    return c;
}

} // namespace

QString DescEventoDoTipo(TKacTipoEvento tipo) {
    // The iterator and the cend it is compared with come from the same hash only because Catalogo
    // returns a reference; two copies would make the comparison meaningless.
    const auto it = Catalogo().constFind(int(tipo));
    return it == Catalogo().cend() ? QString() : QString::fromUtf8(it->desc);
}

// The default is applied here and not at construction, so xCondUso() is empty until this setter
// has been called, even with an empty argument.
void TDetEvento::SetxCondUso(const QString& valor) { FxCondUso = valor.isEmpty() ? kCondicaoUsoCCe : valor; }

int TInfEvento::cOrgao() const {
    // Zero means not set, and a stored code wins over the key: 91 stored with a key starting with
    // 35 gives 91. Equality of events compares the stored field, so 0 and 35 differ even when both
    // resolve to 35.
    if (FcOrgao != 0) return FcOrgao;
    bool ok = false;
    // An empty key, or one whose first two characters are not a number, fails the conversion and
    // yields 0 instead of raising.
    const int c = chNFe.left(2).toInt(&ok);
    return ok ? c : 0;
}

QString TInfEvento::TipoEvento() const { return TpEventoToStr(tpEvento); }

// Computed from tpEvento on each call; detEvento.descEvento is a separate field that does not
// follow a change of type.
QString TInfEvento::DescEvento() const { return DescEventoDoTipo(tpEvento); }

QString TInfEvento::DescricaoTipoEvento(TKacTipoEvento tipo) {
    const auto it = Catalogo().constFind(int(tipo));
    // This text does not prove that a type is unlisted, because the entry of
    // teAtualizacaoDataPrevisaoEntrega carries the same one.
    if (it == Catalogo().cend()) return QStringLiteral("Não Definido");
    return QString::fromUtf8(it->descricao ? it->descricao : it->desc);
}

} // namespace Kestro::PDV::Fiscal::NFe
