#include "nfce/sefaz/nfe/KacNFe.h"

#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/writer/NFeXmlWriter.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "nfce/sefaz/nfe/WebServicesNFe.h"
#include "nfce/sefaz/ssl/DFeException.h"

#include <QDir>
#include <QThread>

namespace Kestro::PDV::Fiscal {

using namespace NFe;

namespace {

std::unique_ptr<TConfiguracoes> CriarConfiguracoes(TKacDFe* dono) { return std::make_unique<TConfiguracoesNFe>(dono); }

} // namespace

TKacNFe::TKacNFe() : TKacDFe(TComConfiguracoes{}, &CriarConfiguracoes) {
    Esperar = [](unsigned ms) { QThread::msleep(ms); };
    FNotasFiscais = std::make_unique<TNotasFiscais>(*this);
    FWebServices = std::make_unique<TWebServices>(*this);
}

TKacNFe::~TKacNFe() {
    if (FDANFE) FDANFE->SetKacNFe(nullptr);
    FWebServices.reset();
    FNotasFiscais.reset();
}

void TKacNFe::SetDANFE(std::shared_ptr<IDANFeReport> danfe) {
    if (danfe == FDANFE) return;
    if (FDANFE) FDANFE->SetKacNFe(nullptr);
    FDANFE = std::move(danfe);
    if (FDANFE) FDANFE->SetKacNFe(this);
}

void TKacNFe::SetStatus(TStatusKacNFe status) {
    if (status == FStatus) return;
    FStatus = status;
    if (OnStatusChange) OnStatusChange();
}

QString TKacNFe::GetNomeModeloDFe() const {
    return const_cast<TKacNFe*>(this)->Configuracoes().Geral().ModeloDF() == moNFCe ? QStringLiteral("NFCe")
                                                                                     : QStringLiteral("NFe");
}

QString TKacNFe::GetNameSpaceURI() const { return QString::fromLatin1(NamespaceNFe); }

QString TKacNFe::NomeServicoToNomeSchema(const QString& nomeServico) const {
    bool ok = false;
    const TLayOut l = ServicoToLayOut(ok, nomeServico);
    return ok ? SchemaNFeToStr(LayOutToSchema(l)) : QString();
}

bool TKacNFe::EhAutorizacao(TVersaoDF versao, TModeloDF modelo, int cUF) {
    if (modelo == moNFCe && versao == ve310) return cUF != 13;
    return versao == ve310 || versao == ve400;
}

bool TKacNFe::CstatConfirmada(int c) { return c == 100 || c == 120 || c == 150; }
bool TKacNFe::CstatProcessado(int c) { return CstatConfirmada(c); }
bool TKacNFe::CstatCancelada(int c) { return c == 101 || c == 135 || c == 151 || c == 155; }

TSchemaNFe TKacNFe::IdentificaSchema(const QString& xml) {
    if (xml.contains(QStringLiteral("<infNFe"))) return schNfe;
    if (xml.contains(QStringLiteral("<infCanc"))) return schcancNFe;
    if (xml.contains(QStringLiteral("<infInut"))) return schInutNFe;
    if (!xml.contains(QStringLiteral("<infEvento"))) return schNfe;
    const qsizetype i = xml.indexOf(QStringLiteral("<tpEvento>"));
    const qsizetype f = xml.indexOf(QStringLiteral("</tpEvento>"));
    const QString tipo = i >= 0 && f > i ? xml.mid(i + 10, f - i - 10).trimmed() : QString();
    if (tipo == u"110111") return schEnvEventoCancNFe;
    if (tipo == u"210200" || tipo == u"210210" || tipo == u"210220" || tipo == u"210240") return schEnvConfRecebto;
    if (tipo == u"110140") return schEnvEPEC;
    return schEnvCCe;
}

QString TKacNFe::GerarNomeArqSchema(TLayOut layOut, double versaoServico) {
    const QString nome = SchemaNFeToStr(LayOutToSchema(layOut));
    if (nome.isEmpty()) return {};
    double v = versaoServico;
    QString arquivo;
    AchaArquivoSchema(nome, v, arquivo);
    return arquivo;
}

QString TKacNFe::GerarNomeArqSchemaEvento(TSchemaNFe schema, double versaoServico) {
    if (versaoServico <= 0) return {};
    QString base = SchemaEventoToStr(schema);
    if (schema == schEnvEPEC) base += GetNomeModeloDFe();
    return QDir(Configuracoes().Arquivos().PathSchemas()).filePath(base + QStringLiteral("_v") +
                                                                   VersaoSchemaToStr(versaoServico) + QStringLiteral(".xsd"));
}

void TKacNFe::LerServicoDeParams(TLayOut layOut, double& versao, QString& url, QString& servico, QString& soapAction) {
    TConfiguracoesNFe& c = Configuracoes();
    QString uf = c.WebServices().UF();
    if (c.Geral().FormaEmissao == teSVCAN) uf = QStringLiteral("SVC-AN");
    else if (c.Geral().FormaEmissao == teSVCRS) uf = QStringLiteral("SVC-RS");
    versao = VersaoDFToDbl(c.Geral().VersaoDF);
    url.clear();
    servico.clear();
    soapAction.clear();
    TKacDFe::LerServicoDeParams(GetNomeModeloDFe(), uf, c.WebServices().Ambiente, LayOutToServico(layOut), versao, url,
                                servico, soapAction);
}

QString TKacNFe::LerVersaoDeParams(TLayOut layOut) {
    TConfiguracoesNFe& c = Configuracoes();
    const double v = TKacDFe::LerVersaoDeParams(GetNomeModeloDFe(), c.WebServices().UF(), c.WebServices().Ambiente,
                                                LayOutToServico(layOut), VersaoDFToDbl(c.Geral().VersaoDF));
    return QString::number(v, 'f', 2);
}

bool TKacNFe::Enviar(const QString& lote, bool imprimir, bool sincrono, bool zipado) {
    WebServices().Enviar().Clear();
    WebServices().Retorno().Clear();
    if (NotasFiscais().IsEmpty()) GerarException(QStringLiteral("ERRO: Nenhuma NF-e adicionada ao Lote"));
    if (NotasFiscais().Count() > 50)
        GerarException(QStringLiteral("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: %1")
                           .arg(NotasFiscais().Count()));
    NotasFiscais().Assinar();
    NotasFiscais().Validar();
    const bool resultado = WebServices().Envia(lote, sincrono, zipado);
    if (imprimir && FDANFE)
        for (auto& nota : NotasFiscais())
            if (nota->Confirmada()) nota->Imprimir();
    return resultado;
}

bool TKacNFe::Consultar(const QString& chave, bool extrairEventos) {
    if (NotasFiscais().IsEmpty() && chave.trimmed().isEmpty())
        GerarException(QStringLiteral("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!"));
    TNFeConsulta& consulta = WebServices().Consulta();
    consulta.ExtrairEventos = extrairEventos;
    if (!chave.trimmed().isEmpty()) {
        NotasFiscais().Clear();
        consulta.SetNFeChave(chave);
        return consulta.Executar();
    }
    // Every loaded document is asked about; the result says whether all of
    // them are authorised or cancelled.
    bool todas = true;
    for (int i = 0; i < NotasFiscais().Count(); ++i) {
        consulta.SetNFeChave(NotasFiscais()[i].NumID());
        if (!consulta.Executar()) todas = false;
    }
    return todas;
}

} // namespace Kestro::PDV::Fiscal
