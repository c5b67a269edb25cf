#pragma once
// Object model of one NF-e/NFC-e event: its infEvento (TInfEvento) with the
// detail group of every event type (TDetEvento), the return of one event
// (TRetInfEvento) and the event-type catalogue (code, descEvento text,
// printable description). Data only: filled by the code that prepares
// events and by the answer readers, written by the event writer. Values
// are exact decimals; date-times keep the offset they were read with.
// One object belongs to one thread at a time.
#include "nfce/document/ConversaoDFe.h"
#include "nfce/document/ConversaoNFe.h"
#include "nfce/document/ConversaoNFeItens.h"
#include "nfce/document/Decimal.h"
#include "nfce/document/model/Colecao.h"
#include "nfce/document/model/IBSCBS.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace Kestro::PDV::Fiscal::NFe {

struct TDestinatarioEvento {
    QString UF, CNPJCPF, idEstrangeiro, IE;
    bool operator==(const TDestinatarioEvento&) const = default;
};
struct Tpgto {
    QString tpMeioPgto, CNPJReceb, CNPJBasePSP, idTransacao;
    bool operator==(const Tpgto&) const = default;
};
struct TitemPedidoCollectionItem {
    TDecimal qtdeItem;
    int numItem = 0;
    bool operator==(const TitemPedidoCollectionItem&) const = default;
};
struct TautXMLEventoItem {
    QString CNPJCPF;
    bool operator==(const TautXMLEventoItem&) const = default;
};
struct TdetPagEventoItem {
    TIndicadorPagamento indPag = ipVista;
    TTipoPagamento tPag{};
    QString xPag;
    TDecimal vPag;
    QDate dPag;
    QString CNPJPag, UFPag, CNPJIF;
    TBandeiraCartao tBand{};
    QString cAut, CNPJReceb, UFReceb;
    bool operator==(const TdetPagEventoItem&) const = default;
};
struct TgIBSgCBS_CredPres {
    TDecimal pCredPres, vCredPres;
    bool operator==(const TgIBSgCBS_CredPres&) const = default;
};
struct TgCredPresCollectionItem {
    int nItem = 0;
    TDecimal vBCCredPres;
    TgIBSgCBS_CredPres gIBSCredPres, gCBSCredPres;
    TcCredPres cCredPres = cpNenhum;
    bool operator==(const TgCredPresCollectionItem&) const = default;
};
// Stock control of a tax-reform item group: quantity and unit.
struct TgControleEstoqueEvento {
    TDecimal quantidade;
    QString unidade;
    TDecimal vIBS, vCBS; // only the supplier's loss group carries them
    bool operator==(const TgControleEstoqueEvento&) const = default;
};
// One item of a tax-reform group (gConsumo, gPerecimento, gImobilizacao,
// gConsumoComb, gItemNaoFornecido, gCredito).
struct TItemReformaEvento {
    int nItem = 0;
    TDecimal vIBS, vCBS;         // vCredIBS/vCredCBS for gCredito
    TgControleEstoqueEvento gControleEstoque;
    TDFeReferenciado DFeReferenciado; // gConsumo of teDestItemConsPessoal
    bool operator==(const TItemReformaEvento&) const = default;
};

struct TDetEvento {
    QString versao;
    QString descEvento;
    QString xCorrecao;
    // Empty stores the standard condition-of-use text of the correction letter.
    const QString& xCondUso() const { return FxCondUso; }
    void SetxCondUso(const QString& valor);
    QString nProt;
    QString xJust;
    int cOrgaoAutor = 0;
    TTipoAutor tpAutor{};
    QString verAplic;
    QDateTime dhEmi;
    TTipoNFe tpNF = tnEntrada;
    QString IE;
    TDestinatarioEvento dest;
    TDecimal vNF, vICMS, vST;
    TColecao<TitemPedidoCollectionItem> itemPedido;
    QString idPedidoCancelado;
    QString chNFeRef;
    QDateTime dhEntrega;
    QString nDoc, xNome;
    TDecimal latGPS, longGPS;
    QString hashComprovante;
    QDateTime dhHashComprovante;
    QString nProtEvento;
    TColecao<TautXMLEventoItem> autXML;
    TAutorizacao tpAutorizacao = taNaoPermite;
    QDateTime dhTentativaEntrega;
    int nTentativa = 0;
    TtpMotivo tpMotivo = tmNaoEncontrado;
    QString xJustMotivo, hashTentativaEntrega;
    QDateTime dhHashTentativaEntrega;
    QString UF;
    TColecao<TdetPagEventoItem> detPag;
    QString tpEventoAut;
    TColecao<TgCredPresCollectionItem> gCredPres;
    TColecao<TItemReformaEvento> gConsumo, gPerecimento, gImobilizacao, gConsumoComb, gCredito, gConsumoZFM,
        gPerecimentoForn, gItemNaoFornecido;
    TIndAceitacao indAceitacao = iaNaoAceite;
    QDate dPrevEntrega;
    Tpgto pgto;
    bool operator==(const TDetEvento&) const = default;

private:
    QString FxCondUso;
};

struct TInfEvento {
    QString id;
    TKacTipoAmbiente tpAmb = taProducao;
    QString CNPJ;
    // The stored code, else the first two digits of chNFe (0 when not digits).
    int cOrgao() const;
    void SetcOrgao(int valor) { FcOrgao = valor; }
    QString chNFe;
    QDateTime dhEvento;
    TKacTipoEvento tpEvento = teNaoMapeado;
    int nSeqEvento = 0;
    QString versaoEvento;
    TDetEvento detEvento;

    // Six-digit code of tpEvento; empty when it has none.
    QString TipoEvento() const;
    // descEvento text of tpEvento; empty for the types without one.
    QString DescEvento() const;
    // Printable description of any type; "Não Definido" for the rest.
    static QString DescricaoTipoEvento(TKacTipoEvento tipo);
    bool operator==(const TInfEvento&) const = default;

private:
    int FcOrgao = 0;
};

struct TRetInfEvento {
    QString Id, NomeArquivo;
    TKacTipoAmbiente tpAmb = taProducao;
    QString verAplic;
    int cOrgao = 0;
    int cStat = 0;
    QString xMotivo, chNFe;
    TKacTipoEvento tpEvento = teNaoMapeado;
    QString xEvento;
    int nSeqEvento = 0;
    QString CNPJDest, emailDest;
    int cOrgaoAutor = 0;
    QDateTime dhRegEvento;
    QString nProt;
    QStringList chNFePend;
    QByteArray XML; // this return as XML
};

// The standard condition-of-use text of the correction letter.
extern const QString kCondicaoUsoCCe;
// descEvento text of an event type (empty when none).
QString DescEventoDoTipo(TKacTipoEvento tipo);

} // namespace Kestro::PDV::Fiscal::NFe
