#pragma once
// Requests for the SEFAZ simulator, as the system itself makes them: NFC-e
// documents filled in the object tree, written by the layout 4.00 writer
// and signed by the signing facade with the shop's test certificate
// (CNPJ 11222333000181); events and voidings signed the same way; the
// request message of each service and its SOAP 1.2 envelope; and small
// readers of the answers.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace Kestro::PDV::Fiscal {
class TDFeSSL;
namespace NFe {
struct TNFe;
}
}

namespace Kestro::Teste {

inline constexpr const char* kCnpjTeste = "11222333000181";
// The test company's CSC (id and secret): its QR codes carry their hash, and
// the SEFAZ simulator started by TSimuladorSefaz knows it.
inline constexpr int kIdCSCTeste = 1;
inline constexpr const char* kCSCTeste = "0123456789ABCDEF0123456789ABCDEF";

// One NFC-e of the test company; every field has a default that the
// simulator authorises when the document is sent at once.
struct TNFCeSimulada {
    int Numero = 1;
    int Serie = 1;
    int CodigoNumerico = 0; // cNF; 0: 10000000 + Numero
    int TpEmis = 1;         // 1 normal, 9 offline contingency
    int CUF = 35;           // the issuer's state (35 SP, 51 MT, 11 RO…)
    int Ambiente = 2;
    QDateTime Emissao;      // the instant of dhEmi; invalid: now
    QDateTime Contingencia; // dhCont (tpEmis 9); invalid: Emissao
    // xJust (tpEmis 9); empty: neither dhCont nor xJust is written.
    QString Justificativa = QStringLiteral("SEM COMUNICACAO COM A SEFAZ NO MOMENTO DA VENDA");
    QString CpfDestinatario; // empty: no recipient
    QString Produto = QStringLiteral("1001"); // cProd of the first item
    QString Preco = QStringLiteral("10.00");  // vProd of the first item (one unit)
    QString AliquotaICMS = QStringLiteral("18.00");
    QString ValorICMS = QStringLiteral("1.80");
    QString PrecoSegundoItem; // empty: a single item (the second one at ICMS 0)
    bool QRCode = true;       // infNFeSupl
    // Version 2 carries the hash of the parameters and the CSC (empty: the
    // test company's); version 3 carries none, and offline its parameters are
    // signed with the test certificate.
    int VersaoQRCode = 2;
    QString CSC;
    // Applied to the QR code and the consultation address before they are written.
    std::function<void(QString& qrCode, QString& urlChave)> AjustarQRCode;
    // Applied to the written XML before it is signed (a key digit, a field).
    std::function<void(QByteArray&)> AjustarXml;
    // Applied to the filled object tree before it is written (the issuer's
    // regime, an item's taxation); totals are the caller's to keep right.
    std::function<void(PDV::Fiscal::NFe::TNFe&)> AjustarNFe;
};

struct TDocumentoAssinado {
    QByteArray Xml;  // the signed NFe, without XML declaration
    QString Chave;   // 44 digits
    QByteArray DigestValue;
    QString DhEmi;   // as written
};

// The facade the builders sign with (the shop's test PFX; the test CA trusted for HTTPS).
// One per process and not thread-safe: the builders below may be called from
// any thread (they take turns on it); a direct user keeps to one thread.
PDV::Fiscal::TDFeSSL& SSLPedidos();

TDocumentoAssinado NFCeAssinada(const TNFCeSimulada& nota = {});
// An NFe text (alone or in its authorised form) signed again over its infNFe,
// as the program signs a corrected document; without XML declaration.
QByteArray AssinarNFCe(const QByteArray& xml);
// The same document in the object tree, before it is written (no key, no QR code).
void PreencherNFCe(PDV::Fiscal::NFe::TNFe& nfe, const TNFCeSimulada& nota = {});

// The messages of each service (layout 4.00, events 1.00).
QByteArray EnviNFe(const QList<QByteArray>& documentos, bool sincrono = true, const QString& idLote = QStringLiteral("1"));
QByteArray ConsReciNFe(const QString& nRec, int ambiente = 2);
QByteArray ConsSitNFe(const QString& chave, int ambiente = 2);
QByteArray ConsStatServ(int cUF = 35, int ambiente = 2);

struct TInutilizacaoSimulada {
    int CUF = 42; // Santa Catarina: São Paulo takes no NFC-e voiding from 01/11/2026
    int Ano = 26;
    QString Cnpj = QString::fromLatin1(kCnpjTeste);
    int Modelo = 65;
    int Serie = 1;
    int Inicio = 1;
    int Fim = 1;
    int Ambiente = 2;
    QString Justificativa = QStringLiteral("Numeracao pulada por falha do sistema");
};
QByteArray InutNFe(const TInutilizacaoSimulada& pedido); // signed

// One signed event of a document; dhEvento invalid: now. `detalhe` is the
// inner XML of detEvento (versao "1.00").
QByteArray EventoNFe(const QString& chave, int tipo, int sequencia, const QByteArray& detalhe,
                     const QDateTime& dhEvento = {}, int ambiente = 2);
QByteArray DetalheCancelamento(const QString& nProt, const QString& justificativa = QStringLiteral("Cliente desistiu da compra"));
QByteArray DetalheSubstituicao(const QString& nProt, const QString& chaveSubstituta, int cOrgaoAutor = 35);
QByteArray DetalheConciliacao(const QString& valor, const QDate& data);
QByteArray EnvEvento(const QList<QByteArray>& eventos, const QString& idLote = QStringLiteral("1"));

// The SOAP 1.2 envelope of a service of layout 4.00 ("NFeAutorizacao4"…).
QByteArray EnvelopeSoap(const QString& servico, const QByteArray& mensagem);
QByteArray SemDeclaracao(QByteArray xml);

// The first element of that name (no nesting of the same name) and its text.
QByteArray ElementoXml(const QByteArray& xml, const QByteArray& nome);
QByteArray ValorXml(const QByteArray& xml, const QByteArray& nome);

} // namespace Kestro::Teste
