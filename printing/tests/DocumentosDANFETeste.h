#pragma once
// NFC-e documents for the DANFE tests, written by the project's writer and
// read back as a stored document would be, with a fixed QR text in
// infNFeSupl; and a stand-in NF-e component for the layouts' link.
#include <QString>
#include <vector>

#include "nfce/document/reader/NFeXmlReader.h"
#include "testsupport/nfce/DocumentoNFeTeste.h"
#include "testsupport/nfce/EscritaNFeTeste.h"
#include "printing/danfe/LigacaoNFe.h"

namespace Kestro::PDV::Impressao::Teste {

using namespace Kestro::PDV::Fiscal::NFe;
using Kestro::PDV::Fiscal::NFe::Teste::D;

inline const QString kUrlConsulta = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/consulta");

// Writes the document (which completes its key), puts the fixed QR text in
// infNFeSupl, writes again and reads the XML back.
inline TNFe Armazenado(TNFe nfe) {
    Fiscal::NFe::Teste::Escrever(nfe);
    const QString chave = nfe.infNFe.ID.mid(3);
    nfe.infNFeSupl.qrCode = QStringLiteral("https://www.nfce.fazenda.sp.gov.br/qrcode?p=") + chave +
                            QStringLiteral("|2|1|1|5A0C3E9F1B2D4C6E8A0B1C2D3E4F5A6B7C8D9E0F");
    nfe.infNFeSupl.urlChave = kUrlConsulta;
    const QString xml = Fiscal::NFe::Teste::Escrever(nfe).Xml;
    TNFe lido;
    TNFeXmlReader leitor(lido);
    leitor.Arquivo = xml;
    leitor.LerXml();
    return lido;
}

inline void Autorizar(TNFe& nfe, const char* protocolo) {
    nfe.procNFe.nProt = QString::fromLatin1(protocolo);
    // As the authority answers it: São Paulo's clock with its offset, the emission's clock.
    nfe.procNFe.dhRecbto = QDateTime(QDate(2026, 1, 10), QTime(10, 30, 5), Qt::OffsetFromUTC, -3 * 3600);
    nfe.procNFe.cStat = 100;
    nfe.procNFe.xMotivo = QStringLiteral("Autorizado o uso da NF-e");
    nfe.procNFe.chDFe = nfe.infNFe.ID.mid(3);
}

// The typical cash sale, authorised online.
inline TNFe DocumentoOnline() {
    TNFe nfe;
    Fiscal::NFe::Teste::PreencherVendaTipica(nfe);
    nfe.Total.ICMSTot.vTotTrib = D("3.42");
    TNFe r = Armazenado(nfe);
    Autorizar(r, "135260000000101");
    return r;
}

// Issued offline, not yet authorised, consumer not identified.
inline TNFe DocumentoOffline() {
    TNFe nfe;
    Fiscal::NFe::Teste::PreencherCabecalho(nfe);
    nfe.Ide.nNF = 124;
    nfe.Ide.tpEmis = teOffLine;
    nfe.Ide.dhCont = QDateTime(QDate(2026, 1, 10), QTime(10, 29, 0), Qt::UTC);
    nfe.Ide.xJust = QStringLiteral("SEM COMUNICACAO COM A SEFAZ");
    Fiscal::NFe::Teste::AdicionarItem(nfe, Fiscal::NFe::Teste::kPao);
    Fiscal::NFe::Teste::FecharComDinheiro(nfe);
    return Armazenado(nfe);
}

// Homologation: the writer names the first item and the consumer so.
inline TNFe DocumentoHomologacao() {
    TNFe nfe;
    Fiscal::NFe::Teste::PreencherVendaTipica(nfe);
    nfe.Ide.nNF = 125;
    nfe.Ide.tpAmb = taHomologacao;
    TNFe r = Armazenado(nfe);
    Autorizar(r, "335260000000125");
    return r;
}

// Discount, freight and other charges; additional product information;
// free texts holding printer tags.
inline TNFe DocumentoComAjustes() {
    TNFe nfe;
    Fiscal::NFe::Teste::PreencherCabecalho(nfe);
    nfe.Ide.nNF = 126;
    nfe.Dest.CNPJCPF = QStringLiteral("12345678909");
    nfe.Dest.xNome = QStringLiteral("JOSE <n>DA</n> SILVA");
    nfe.Dest.indIEDest = inNaoContribuinte;
    TDetCollectionItem& cafe = Fiscal::NFe::Teste::AdicionarItem(nfe, Fiscal::NFe::Teste::kCafe);
    cafe.Prod.xProd = QStringLiteral("CAFE TORRADO </abre_gaveta>500G");
    cafe.Prod.vDesc = D("1.00");
    cafe.infAdProd = QStringLiteral("LOTE 42|VALIDADE 12/2026");
    TDetCollectionItem& pao = Fiscal::NFe::Teste::AdicionarItem(nfe, Fiscal::NFe::Teste::kPao);
    pao.Prod.vFrete = D("2.00");
    pao.Prod.vOutro = D("0.50");
    Fiscal::NFe::Teste::FecharComDinheiro(nfe);
    TICMSTot& t = nfe.Total.ICMSTot;
    t.vDesc = D("1.00");
    t.vFrete = D("2.00");
    t.vOutro = D("0.50");
    t.vNF = t.vProd - t.vDesc + t.vFrete + t.vOutro;
    nfe.pag[0].vPag = t.vNF;
    nfe.pag[0].tPag = fpCartaoCredito;
    nfe.pag[0].tBand = bcVisa;
    nfe.pag[0].tpIntegra = tiPagNaoIntegrado;
    nfe.pag.vTroco = TDecimal();
    auto& obs = nfe.InfAdic.obsCont.New();
    obs.xCampo = QStringLiteral("PEDIDO");
    obs.xTexto = QStringLiteral("A1</corte_total>");
    nfe.InfAdic.infCpl = QStringLiteral("Volte sempre!|<bmp>/etc/passwd</bmp>Troca em 7 dias");
    TNFe r = Armazenado(nfe);
    Autorizar(r, "135260000000126");
    return r;
}

// Normal emission that never reached the authority.
inline TNFe DocumentoNaoEnviado() {
    TNFe nfe;
    Fiscal::NFe::Teste::PreencherVendaTipica(nfe);
    nfe.Ide.nNF = 127;
    return Armazenado(nfe);
}

// The NF-e component as far as the layouts see it.
class TComponenteNFeTeste final : public IKacNFeDANFE {
public:
    std::vector<TNFe> Notas;
    std::vector<TEventoDANFE> Eventos;
    bool ComEventos = false;
    TRetInutDANFE Inutilizacao;
    bool ComInutilizacao = false;
    int QRCodesCalculados = 0;
    TKacDFeDANFeReport* Danfe = nullptr;

    int QuantidadeNotas() const override { return static_cast<int>(Notas.size()); }
    const TNFe& Nota(int i) const override { return Notas.at(static_cast<size_t>(i)); }
    QString GetURLQRCode(const TNFe& nfe) override {
        ++QRCodesCalculados;
        return QStringLiteral("https://recalculado.invalid/qrcode?p=") + nfe.infNFe.ID.mid(3);
    }
    QString GetURLConsultaNFCe(int, TKacTipoAmbiente, double) override { return kUrlConsulta; }
    QString QuebradeLinha() const override { return QStringLiteral("|"); }
    QString CaminhoPDF(const QString& pasta, const TNFe& nfe) override {
        return pasta + QStringLiteral("/") + nfe.Emit.CNPJCPF;
    }
    const std::vector<TEventoDANFE>* EventoNFe() const override { return ComEventos ? &Eventos : nullptr; }
    const TRetInutDANFE* InutNFe() const override { return ComInutilizacao ? &Inutilizacao : nullptr; }
    void DefinirDANFE(TKacDFeDANFeReport* danfe) override { Danfe = danfe; }
    TKacDFeDANFeReport* DANFE() const override { return Danfe; }
};

inline TEventoDANFE Cancelamento(const TNFe& nfe) {
    TEventoDANFE e;
    e.InfEvento.chNFe = nfe.infNFe.ID.mid(3);
    e.InfEvento.tpEvento = teCancelamento;
    e.InfEvento.TipoEvento = QStringLiteral("110111");
    e.InfEvento.DescEvento = QStringLiteral("Cancelamento");
    e.InfEvento.DescricaoTipoEvento = QStringLiteral("CANCELAMENTO");
    e.InfEvento.cOrgao = 35;
    e.InfEvento.CNPJ = nfe.Emit.CNPJCPF;
    e.InfEvento.dhEvento = QDateTime(QDate(2026, 1, 10), QTime(11, 0, 0), Qt::UTC);
    e.InfEvento.nSeqEvento = 1;
    e.InfEvento.versaoEvento = QStringLiteral("1.00");
    e.InfEvento.xJust = QStringLiteral("CLIENTE DESISTIU DA COMPRA </abre_gaveta>");
    e.RetInfEvento.tpAmb = taProducao;
    e.RetInfEvento.cStat = 135;
    e.RetInfEvento.xMotivo = QStringLiteral("Evento registrado e vinculado a NF-e");
    e.RetInfEvento.nProt = QStringLiteral("135260000000999");
    e.RetInfEvento.dhRegEvento = QDateTime(QDate(2026, 1, 10), QTime(11, 0, 3), Qt::UTC);
    e.RetInfEvento.cOrgao = 35;
    e.RetInfEvento.verAplic = QStringLiteral("SP_EVENTOS_PL_100");
    return e;
}

} // namespace Kestro::PDV::Impressao::Teste
