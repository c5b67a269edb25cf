/*
 * Keeps each fiscal document as a model, FNFe, beside its text forms and moves between them:
 * LerXML goes from text to model, Gerar from model to text, Assinar from model to signed text.
 * FArvore holds the tree left by the last Assinar and is dropped when another text is set, so
 * Validar can check it in place of the text. TNotasFiscais owns the notes, cuts incoming text into
 * whole documents and repeats an operation over them. A note reaches the configuration, the
 * certificate functions and the report through its collection.
 */
#include "nfce/sefaz/nfe/NotasFiscais.h"

#include "foundation/core/LeituraArquivo.h"
#include "foundation/core/RelogioPrograma.h"
#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/DFeException.h"
#include "nfce/document/FusoHorarioUF.h"
#include "nfce/document/LeituraXml.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/reader/NFeXmlReader.h"
#include "nfce/document/rules/NFeValidarRegras.h"
#include "nfce/document/writer/NFeXmlWriter.h"
#include "nfce/sefaz/nfe/KacNFe.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace Kestro::PDV::Fiscal {

using namespace NFe;

namespace {

const QString kDeclaracaoUtf8 = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// Looks only at the first 50 characters. The usual declaration, kDeclaracaoUtf8, is 38 long and
// fits. The encoding name must come after the word encoding, so the same letters earlier do not
// count.
bool DeclaraUtf8(const QString& xml) {
    const QString inicio = xml.left(50).toLower();
    const qsizetype e = inicio.indexOf(QStringLiteral("encoding"));
    return e >= 0 && inicio.indexOf(QStringLiteral("utf-8"), e) > e;
}

// The text without its first XML declaration.
QString SemDeclaracao(const QString& xml) {
    const qsizetype i = xml.indexOf(QStringLiteral("<?xml"));
    if (i < 0) return xml;
    const qsizetype f = xml.indexOf(QStringLiteral("?>"), i);
    // An unclosed declaration leaves the text whole, since there is no end to cut at.
    if (f < 0) return xml;
    return xml.left(i) + xml.mid(f + 2);
}

QString ComDeclaracaoUtf8(const QString& xml) {
    if (DeclaraUtf8(xml)) return xml;
    // The old declaration has to go: XML allows one, at the very start, and one naming another
    // encoding would contradict the UTF-8 bytes written later.
    return kDeclaracaoUtf8 + SemDeclaracao(xml);
}

// "<tag" followed by a blank, ">" or "/": the element itself, not a longer name.
qsizetype InicioElemento(const QString& xml, const QString& tag, qsizetype de = 0) {
    static const QRegularExpression fim(QStringLiteral("[\\s>/]"));
    for (qsizetype i = xml.indexOf(u'<' + tag, de); i >= 0; i = xml.indexOf(u'<' + tag, i + 1)) {
        // Position just after the name. For NFe found at 10 it is 14; a letter there means a
        // longer name, and the search goes on from 11.
        const qsizetype p = i + 1 + tag.size();
        if (p < xml.size() && fim.match(xml.mid(p, 1)).hasMatch()) return i;
    }
    return -1;
}

// The NFe element of a document or of its authorised form.
QString ElementoNFe(const QString& xml) {
    const qsizetype i = InicioElemento(xml, QStringLiteral("NFe"));
    if (i < 0) return {};
    const qsizetype f = xml.indexOf(QStringLiteral("</NFe>"), i);
    if (f < 0) return {};
    // 6 is the length of the closing tag, so the cut includes it. A protocol standing beside the
    // NFe element is left out.
    return xml.mid(i, f + 6 - i);
}

QString Trecho(const QString& texto) {
    // Blanks are collapsed before measuring, so the result has at most 63 characters: 60 of text
    // and three dots.
    const QString t = texto.simplified();
    return t.size() > 60 ? t.left(60) + QStringLiteral("...") : t;
}

} // namespace

// ---------------------------------------------------------------- NotaFiscal

NotaFiscal::NotaFiscal(TNotasFiscais& colecao) : FColecao(colecao), FNFe(std::make_unique<TNFe>()) {
    // These are starting values that a reader or the caller may overwrite. Environment and
    // emission type are copied once, here; Escrever later hands the writer the values the
    // configuration has at that moment.
    TConfiguracoesNFe& c = Config();
    TIde& ide = FNFe->Ide;
    ide.tpNF = tnSaida;
    ide.indPag = ipVista;
    ide.verProc = QStringLiteral("Kestro PDV");
    FNFe->Emit.EnderEmit.xPais = QStringLiteral("BRASIL");
    FNFe->Emit.EnderEmit.cPais = 1058;
    FNFe->Emit.EnderEmit.nro = QStringLiteral("SEM NUMERO");
    FNFe->Dest.EnderDest.xPais = QStringLiteral("BRASIL");
    FNFe->Dest.EnderDest.cPais = 1058;
    ide.modelo = c.Geral().ModeloDFCodigo();
    FNFe->infNFe.Versao = VersaoDFToDbl(c.Geral().VersaoDF);
    ide.tpAmb = c.WebServices().Ambiente;
    ide.tpEmis = c.Geral().FormaEmissao;
    // The report is optional; without one, tpImp keeps the value the model was created with.
    if (const auto& danfe = Componente().DANFE()) ide.tpImp = danfe->TipoDANFE();
}

NotaFiscal::~NotaFiscal() = default;

TKacNFe& NotaFiscal::Componente() const { return FColecao.KacNFe(); }
TConfiguracoesNFe& NotaFiscal::Config() const { return FColecao.KacNFe().Configuracoes(); }

void NotaFiscal::SetXMLOriginal(const QString& xml) {
    // The tree belongs to the earlier text. If it stayed, Validar would check a document that this
    // note no longer holds.
    FArvore.reset();
    FXMLOriginal = ComDeclaracaoUtf8(xml);
    // An empty FXMLAssinado means not signed, and XMLAssinado signs on demand because of it. A
    // loaded text that already carries a signature therefore keeps it and is not signed again
    // there.
    FXMLAssinado = FXMLOriginal.toLower().contains(QStringLiteral("<signature")) ? FXMLOriginal : QString();
}

// Shared by Gerar and Assinar. It returns the writer and not its text, so that Assinar can go on
// working in the same tree. The options are read from the configuration on each call.
std::unique_ptr<TNFeXmlWriter> NotaFiscal::Escrever(bool comAlertas) {
    const QString idAnterior = FNFe->infNFe.ID;
    TConfiguracoesNFe& c = Config();
    auto w = std::make_unique<TNFeXmlWriter>(*FNFe);
    TNFeXmlWriterOptions& o = w->Opcoes();
    o.FormatoAlerta = c.Geral().FormatoAlerta();
    o.RetirarAcentos = c.Geral().RetirarAcentos;
    o.RetirarEspacos = c.Geral().RetirarEspacos;
    o.IdentarXML = c.Geral().IdentarXML;
    o.CamposFatObrigatorios = c.Geral().CamposFatObrigatorios;
    o.ForcarGerarTagRejeicao938 = c.Geral().ForcarGerarTagRejeicao938;
    o.ForcarGerarTagRejeicao906 = c.Geral().ForcarGerarTagRejeicao906;
    o.GerargIBSCBSEgTribSN = c.Geral().GerargIBSCBSEgTribSN;
    o.NormatizarMunicipios = c.Arquivos().NormatizarMunicipios;
    o.PathArquivoMunicipios = c.Arquivos().PathArquivoMunicipios;
    o.QuebraLinha = c.WebServices().QuebradeLinha;
    w->VersaoDF = c.Geral().VersaoDF;
    w->ModeloDF = c.Geral().ModeloDF();
    w->tpAmb = c.WebServices().Ambiente;
    w->tpEmis = c.Geral().FormaEmissao;
    w->IdCSRT = c.RespTec().IdCSRT;
    w->CSRT = c.RespTec().CSRT();
    w->TimeZoneConf = c.WebServices().TimeZoneConf;
    w->GerarXml();
    // The file name contains the key. When writing has changed the ID, the name is made again from
    // the new key, in the folder already chosen.
    if (!FNomeArq.isEmpty() && FNFe->infNFe.ID != idAnterior)
        FNomeArq = CalcularNomeArquivoCompleto({}, QFileInfo(FNomeArq).path());
    if (comAlertas) {
        // Validar puts these alerts in its message, so they must belong to the latest writing;
        // with comAlertas false the previous ones stay.
        FAlertas.clear();
        for (const QString& a : w->ListaDeAlertas) FAlertas += a + QStringLiteral("\r\n");
    }
    return w;
}

// Going through SetXMLOriginal also drops the signed tree and replaces the signed text, so an old
// signature is not kept beside new content.
void NotaFiscal::Gerar(bool comAlertas) { SetXMLOriginal(Escrever(comAlertas)->Xml()); }

QString NotaFiscal::GerarXML() {
    Gerar(true);
    return FXMLOriginal;
}

void NotaFiscal::Assinar() {
    TKacNFe& comp = Componente();
    // Always checked, also with an AntesDeAssinar handler: a document signed
    // by another company's certificate is refused by the authority anyway.
    comp.SSL().ValidarCNPJCertificado(FNFe->Emit.CNPJCPF);
    // One tree: written once, signed where it is, the QR code group put in
    // it, its text made once; Validar checks the same tree.
    FArvore.reset();
    // Written before FXMLAssinado is cleared: a throw while writing leaves the previous signed
    // text, a throw while signing leaves it empty, and XMLAssinado would then sign anew.
    std::unique_ptr<TNFeXmlWriter> w = Escrever(true);
    FXMLAssinado.clear();
    comp.SSL().AssinarDocumento(w->Document(), QStringLiteral("NFe"), QStringLiteral("infNFe"));

    TKacXmlNode nfe = w->Document().Root();
    // When the root is another element, NFe is searched inside it, and the signature is then
    // looked for within NFe in both cases.
    if (nfe && nfe.LocalName() != u"NFe") nfe = nfe.FindAnyNs(QStringLiteral("NFe"));
    TSignature& s = FNFe->signature;
    s.Clear();
    // Copied into the model before the QR code is made, because GetURLQRCode receives the model
    // and not the tree.
    LerSignature(nfe.FindAnyNs(QStringLiteral("Signature")), s);

    const bool comQRCode = FNFe->Ide.modelo == 65 || (FNFe->Ide.modelo == 55 && FNFe->Ide.tpImp == tiSimplificadoTipo2);
    if (comQRCode) {
        // This has to come after signing. The signature covers infNFe, and infNFeSupl stands
        // beside it, so adding the group does not alter the digest; a change inside infNFe at this
        // point would.
        FNFe->infNFeSupl.qrCode = comp.GetURLQRCode(*FNFe);
        if (FNFe->infNFe.Versao >= 4.0)
            FNFe->infNFeSupl.urlChave = comp.GetURLConsultaNFCe(FNFe->Ide.cUF, FNFe->Ide.tpAmb, FNFe->infNFe.Versao);
        w->AtualizarInfNFeSupl();
    }
    FXMLOriginal = kDeclaracaoUtf8 + w->Xml();
    FXMLAssinado = FXMLOriginal;
    // Handed over once the text has been made from it. If an earlier step throws, FArvore stays
    // empty and Validar works from the text.
    FArvore = std::move(w);
    TArquivosConfNFe& a = Config().Arquivos();
    if (a.Salvar && !a.SalvarApenasNFeProcessadas) {
        // A name computed here is used for this one write and not kept in FNomeArq; GravarXML and
        // SetNomeArq are what set it.
        const QString nome = FNomeArq.isEmpty() ? CalcularNomeArquivoCompleto() : FNomeArq;
        comp.Gravar(nome, FXMLAssinado.toUtf8(), {}, true);
    }
}

void NotaFiscal::SetXMLAssinado(const QString& xml) {
    // Only the signed form is replaced. FXMLOriginal and the model stay as they were, and the tree
    // no longer matches the text.
    FArvore.reset();
    FXMLAssinado = xml;
}

const QString& NotaFiscal::XMLAssinado() {
    // Reading this value can sign the document, with all that Assinar does: it may throw, change
    // the model and write a file.
    if (FXMLAssinado.isEmpty()) Assinar();
    return FXMLAssinado;
}

QString NotaFiscal::TextoParaValidar(QString& erro) const {
    // The signed text is preferred; a note that was only generated or loaded unsigned is checked
    // in its original form.
    const QString texto = FXMLAssinado.isEmpty() ? FXMLOriginal : FXMLAssinado;
    const QString nfe = ElementoNFe(texto);
    if (nfe.isEmpty()) {
        erro = QStringLiteral("NFe não encontrada no XML");
        return {};
    }
    return kDeclaracaoUtf8 + nfe;
}

void NotaFiscal::Validar() {
    TKacNFe& comp = Componente();
    bool conv = false;
    const TVersaoDF versao = DblToVersaoDF(conv, FNFe->infNFe.Versao);
    // Any model other than 55 is treated as NFC-e, and this decides which schema is used.
    const TModeloDF modelo = FNFe->Ide.modelo == 55 ? moNFe : moNFCe;
    const TLayOut layout = TKacNFe::EhAutorizacao(versao, modelo, FNFe->Ide.cUF) ? LayNfeAutorizacao : LayNfeRecepcao;
    QString erro;
    bool ok = false;
    // The tree signed by Assinar, while the text is still its own.
    if (FArvore && FArvore->Document().Root().LocalName() == u"NFe") {
        ok = comp.SSL().ValidarDocumento(FArvore->Document(), comp.GerarNomeArqSchema(layout, FNFe->infNFe.Versao), erro);
    } else {
        // Taken when there is no tree or its root is not NFe. If no NFe element is found, erro
        // already has the reason, ok stays false and the exception below is thrown.
        const QString texto = TextoParaValidar(erro);
        if (!texto.isEmpty())
            ok = comp.SSL().Validar(texto.toUtf8(), comp.GerarNomeArqSchema(layout, FNFe->infNFe.Versao), erro);
    }
    if (ok) return;
    FErroValidacao = QStringLiteral("Falha na validação dos dados da nota: %1\r\n").arg(FNFe->Ide.nNF) + FAlertas;
    FErroValidacaoCompleto = FErroValidacao + QStringLiteral("\r\n") + erro;
    // Both messages are stored before the throw; ExibirErroSchema only decides whether the
    // exception carries the schema detail too.
    throw EKacNFeException(Config().Geral().ExibirErroSchema ? FErroValidacaoCompleto : FErroValidacao);
}

bool NotaFiscal::VerificarAssinatura() {
    QString erro;
    // Works on the text even when the signed tree is present, and reports failure by the return
    // value and FErroValidacao, where Validar throws.
    const QString texto = TextoParaValidar(erro);
    if (!texto.isEmpty() &&
        Componente().SSL().VerificarAssinatura(texto.toUtf8(), erro, QStringLiteral("infNFe")))
        return true;
    FErroValidacao = QStringLiteral("Falha na validação da assinatura da nota: %1\r\n").arg(FNFe->Ide.nNF) + erro;
    return false;
}

bool NotaFiscal::ValidarRegrasdeNegocios() {
    TConfiguracoesNFe& c = Config();
    return ValidarRegrasdeNegocios(DataHoraAtualUF(c.WebServices().TimeZoneConf, c.WebServices().UF()));
}

bool NotaFiscal::ValidarRegrasdeNegocios(const QDateTime& agora) {
    TConfiguracoesNFe& c = Config();
    TNFeValidarRegras regras(*FNFe);
    regras.VersaoDF = c.Geral().VersaoDF;
    regras.Ambiente = c.WebServices().Ambiente;
    regras.tpEmis = c.Geral().FormaEmissaoCodigo();
    regras.CodigoUF = c.WebServices().UFCodigo();
    regras.UF = c.WebServices().UF();
    regras.TimeZoneConf = c.WebServices().TimeZoneConf;
    if (FNFe->Ide.modelo == 65) {
        // The QR code against what the issuer's state publishes for the document's environment.
        TKacNFe& comp = Componente();
        regras.CSC = c.Geral().CSC();
        // The index is the QR code version, so the rules receive one address for version 2 and
        // another for version 3.
        for (int versao : {2, 3})
            regras.URLQRCode[versao] = comp.EnderecoQRCodeNFCe(FNFe->Ide.cUF, FNFe->Ide.tpAmb, versao);
        try {
            regras.URLConsulta = comp.GetURLConsultaNFCe(FNFe->Ide.cUF, FNFe->Ide.tpAmb, FNFe->infNFe.Versao);
        } catch (const EKacDFeException&) {
            // An address that cannot be determined does not stop the check: the rules run with an
            // empty one.
            regras.URLConsulta.clear();
        }
    }
    const bool ok = regras.Validar(agora);
    // Taken on success as well, so messages from an earlier check do not remain.
    FErroRegrasdeNegocios = regras.Erros();
    return ok;
}

bool NotaFiscal::LerXML(const QString& xml) {
    // Set before reading because the reader takes the text with its UTF-8 declaration from
    // FXMLOriginal. If the reading throws, the note already holds the new text; the return value
    // is true whenever no exception leaves.
    SetXMLOriginal(xml);
    TNFeXmlReader leitor(*FNFe);
    leitor.Arquivo = FXMLOriginal;
    leitor.LerXml();
    return true;
}

QString NotaFiscal::NumID() const { return RemoverPrefixoChave(FNFe->infNFe.ID); }

QString NotaFiscal::NomeArquivoPadrao() const {
    // Only a well-formed key names a file: the Id may come from outside.
    const QString chave = NumID();
    if (chave.size() != 44 || !EhSomenteDigitos(chave)) throw EKacNFeException(QStringLiteral("ID Inválido. Impossível Salvar XML"));
    return chave + QStringLiteral("-nfe.xml");
}

QString NotaFiscal::CalcularNomeArquivoCompleto(QString nome, QString pasta) {
    if (nome.trimmed().isEmpty()) nome = NomeArquivoPadrao();
    // A name with a separator is taken as a complete path and pasta is ignored: notas/a.xml comes
    // back unchanged, while a.xml with pasta saida gives saida/a.xml.
    if (nome.contains(u'/') || nome.contains(u'\\')) return nome;
    if (pasta.trimmed().isEmpty()) {
        TConfiguracoesNFe& c = Config();
        // The date given to GetPathNFe is the emission date or the present moment, by
        // configuration. With the second choice, a note issued before midnight and saved after it
        // goes by the day of saving.
        const QDateTime data = c.Arquivos().EmissaoPathNFe ? FNFe->Ide.dEmi : Kestro::Relogio::Agora();
        pasta = c.Arquivos().GetPathNFe(data, FNFe->Emit.CNPJCPF, FNFe->Emit.IE, FNFe->Ide.modelo);
    }
    pasta = pasta.trimmed();
    if (!pasta.endsWith(u'/')) pasta += u'/';
    return pasta + nome;
}

bool NotaFiscal::GravarXML(const QString& nomeArquivo, const QString& pathArquivo) {
    if (FXMLOriginal.isEmpty()) GerarXML();
    // Remembered so that a later Assinar saves under the same name and Escrever can rename it when
    // the key changes.
    FNomeArq = CalcularNomeArquivoCompleto(nomeArquivo, pathArquivo);
    return Componente().Gravar(FNomeArq, FXMLOriginal.toUtf8(), {}, true);
}

bool NotaFiscal::GravarStream(QIODevice& destino) {
    if (FXMLOriginal.isEmpty()) GerarXML();
    // Writing from the start does not shorten a buffer, so the tail of a longer earlier content
    // would remain. Devices of other kinds are not emptied here.
    if (auto* b = qobject_cast<QBuffer*>(&destino)) b->buffer().clear();
    destino.seek(0);
    destino.write(FXMLOriginal.toUtf8());
    return true;
}

// The status comes from the protocol part of the model, and the three tests below judge this one
// number.
int NotaFiscal::cStat() const { return FNFe->procNFe.cStat; }
QString NotaFiscal::Msg() const { return FNFe->procNFe.xMotivo; }
bool NotaFiscal::Confirmada() const { return TKacNFe::CstatConfirmada(cStat()); }
bool NotaFiscal::Processada() const { return TKacNFe::CstatProcessado(cStat()); }
bool NotaFiscal::Cancelada() const { return TKacNFe::CstatCancelada(cStat()); }

namespace {
IDANFeReport& DANFeDaNota(TKacNFe& comp) {
    if (!comp.DANFE())
        throw EKacNFeException(QStringLiteral("Componente DA") + comp.GetNomeModeloDFe() + QStringLiteral(" não associado."));
    return *comp.DANFE();
}
} // namespace

void NotaFiscal::Imprimir() { DANFeDaNota(Componente()).ImprimirDANFE(FNFe.get()); }

void NotaFiscal::ImprimirPDF() {
    IDANFeReport& d = DANFeDaNota(Componente());
    // Set before printing because the report receives only the model, which does not tell its
    // position in the collection.
    d.SetIndiceImpressaoIndividual(FColecao.IndexOf(*this));
    d.ImprimirDANFEPDF(FNFe.get());
}

bool NotaFiscal::ImprimirPDF(QIODevice& destino) {
    IDANFeReport& d = DANFeDaNota(Componente());
    if (auto* b = qobject_cast<QBuffer*>(&destino)) b->buffer().clear();
    d.ImprimirDANFEPDF(destino, *FNFe);
    return true;
}

void NotaFiscal::EnviarEmail(const QString& sPara, const QString& sAssunto, const QString& sMensagem, bool enviaPDF,
                             const QStringList& sCC, const QStringList& anexos, const QStringList& sReplyTo,
                             bool manterPDFSalvo, const QStringList& sBCC) {
    TKacNFe& comp = Componente();
    if (!comp.MAIL()) throw EKacNFeException(QStringLiteral("Componente KacMail não associado"));
    QStringList arquivos = anexos;
    QBuffer xml;
    xml.open(QIODevice::ReadWrite);
    // Generates the XML first if the note has none; the attachment is the original text, which
    // after Assinar equals the signed one.
    GravarStream(xml);
    xml.seek(0);
    QString pdf;
    if (enviaPDF && comp.DANFE()) {
        comp.DANFE()->ImprimirDANFEPDF(FNFe.get());
        pdf = comp.DANFE()->ArquivoPDF();
        if (!pdf.isEmpty()) arquivos << pdf;
    }
    struct TApagarPdf {
        QString arquivo;
        bool manter;
        // Runs when the method ends, also when sending throws, so the PDF is removed either way
        // unless it is to be kept. With no PDF made, the name is empty and nothing is deleted.
        ~TApagarPdf() {
            if (!manter && !arquivo.isEmpty()) QFile::remove(arquivo);
        }
    } apagar{pdf, manterPDFSalvo};
    comp.EnviarEmail(sPara, sAssunto, sMensagem, sCC, arquivos, &xml, NumID() + QStringLiteral("-nfe.xml"), sReplyTo, sBCC);
}

// ------------------------------------------------------------- TNotasFiscais

TNotasFiscais::TNotasFiscais(TKacNFe& componente) : FComponente(componente) {}
TNotasFiscais::~TNotasFiscais() = default;

int TNotasFiscais::IndexOf(const NotaFiscal& nota) const {
    // Compares addresses, not content: two notes with equal data are told apart, and a note of
    // another collection gives -1.
    for (std::size_t i = 0; i < FItens.size(); ++i)
        if (FItens[i].get() == &nota) return int(i);
    return -1;
}

NotaFiscal& TNotasFiscais::Add() {
    // The vector holds pointers, so a reference returned here stays valid when the collection
    // grows. It ends when the note is deleted.
    FItens.push_back(std::make_unique<NotaFiscal>(*this));
    return *FItens.back();
}

NotaFiscal& TNotasFiscais::Insert(int indice) {
    // An index out of range is moved to the nearest end: with four notes, -3 inserts at 0 and 10
    // inserts at 4.
    auto it = FItens.insert(FItens.begin() + std::clamp(indice, 0, Count()), std::make_unique<NotaFiscal>(*this));
    return **it;
}

// indice must be from 0 to Count() - 1; it is not clamped as in Insert. The note is destroyed, so
// references to it end here.
void TNotasFiscais::Delete(int indice) { FItens.erase(FItens.begin() + indice); }

void TNotasFiscais::GerarNFe() {
    for (auto& n : FItens) n->GerarXML();
}

void TNotasFiscais::Assinar() {
    // An exception ends the loop. If the second of three notes fails, the first stays signed and
    // the third is untouched; GerarNFe and Validar stop in the same way.
    for (auto& n : FItens) n->Assinar();
}

void TNotasFiscais::Validar() {
    for (auto& n : FItens) n->Validar();
}

bool TNotasFiscais::VerificarAssinatura(QString& erros) {
    erros.clear();
    // No notes counts as a failure here, while ValidarRegrasdeNegocios returns true for an empty
    // collection.
    if (FItens.empty()) {
        erros = QStringLiteral("Nenhuma ") + FComponente.GetNomeModeloDFe() + QStringLiteral(" carregada");
        return false;
    }
    bool ok = true;
    for (auto& n : FItens)
        if (!n->VerificarAssinatura()) {
            erros += n->ErroValidacao() + QStringLiteral("\r\n");
            ok = false;
        }
    return ok;
}

bool TNotasFiscais::ValidarRegrasdeNegocios(QString& erros) {
    erros.clear();
    bool ok = true;
    for (auto& n : FItens)
        if (!n->ValidarRegrasdeNegocios()) {
            ok = false;
            // A message already contained in the list is not added again, so ten notes with the
            // same error give it once.
            if (!erros.contains(n->ErroRegrasdeNegocios())) erros += n->ErroRegrasdeNegocios() + QStringLiteral("\r\n");
        }
    return ok;
}

bool TNotasFiscais::LoadFromString(const QString& xmlEntrada, bool gerarNFe) {
    QString xml = xmlEntrada;
    // The byte-order mark, decoded or as three Latin-1 characters.
    if (xml.startsWith(QChar(0xFEFF))) xml.remove(0, 1);
    else if (xml.size() > 2 && xml.at(0).unicode() == 0xEF && xml.at(1).unicode() == 0xBB && xml.at(2).unicode() == 0xBF)
        xml.remove(0, 3);
    xml = SemDeclaracao(xml);

    // Every document is cut before anything is added: text outside whole
    // documents (a part before, between or after them, or a document left
    // open) refuses the whole text rather than losing it silently.
    QStringList documentos;
    qsizetype pos = 0;
    while (true) {
        while (pos < xml.size() && xml.at(pos).isSpace()) ++pos;
        if (pos >= xml.size()) break;
        QString fecho;
        // The element must start exactly at pos. An authorised document is matched by its outer
        // element, so its protocol is cut out together with the note.
        for (const char* tag : {"nfeProc", "procNFe", "NFe"})
            if (InicioElemento(xml, QString::fromLatin1(tag), pos) == pos) {
                fecho = QStringLiteral("</%1>").arg(QString::fromLatin1(tag));
                break;
            }
        if (fecho.isEmpty())
            throw EKacNFeException(QStringLiteral("XML com conteúdo fora dos documentos NF-e: \"%1\"").arg(Trecho(xml.mid(pos))));
        // The first closing tag after pos ends the document. An NFe starting at 0 whose closing
        // tag is at 100 gives a cut of 106 characters, and the next search starts at 106.
        const qsizetype f = xml.indexOf(fecho, pos);
        if (f < 0)
            throw EKacNFeException(QStringLiteral("XML incompleto: documento sem o fechamento %1").arg(fecho));
        documentos << xml.mid(pos, f + fecho.size() - pos);
        pos = f + fecho.size();
    }
    for (const QString& d : documentos) {
        NotaFiscal& n = Add();
        n.LerXML(d);
        if (gerarNFe) n.GerarXML();
    }
    // Tells whether the collection holds any note, counting those loaded before this call.
    return !FItens.empty();
}

bool TNotasFiscais::LoadFromFile(const QString& caminho, bool gerarNFe) {
    QByteArray bytes;
    try {
        bytes = LerArquivoRegular(caminho, TamanhoMaximoXMLEntregue);
    } catch (const ERecusaArquivo& e) {
        // Only a missing file gets its own message; other refusals, such as those tied to the size
        // limit passed above, keep the text they came with.
        if (e.Motivo() == TMotivoRecusaArquivo::Ausente)
            throw EKacNFeException(QStringLiteral("Arquivo: %1 não encontrado.").arg(caminho));
        throw EKacNFeException(e.Mensagem());
    }
    QBuffer f(&bytes);
    f.open(QIODevice::ReadOnly);
    // Marks where the new notes begin, so that the path goes only to them: with two present and
    // three loaded, to indexes 2, 3 and 4.
    const int antes = Count();
    const bool ok = LoadFromStream(f, gerarNFe);
    if (ok)
        for (int i = antes; i < Count(); ++i) FItens[std::size_t(i)]->SetNomeArq(caminho);
    return ok;
}

bool TNotasFiscais::LoadFromStream(QIODevice& origem, bool gerarNFe) {
    origem.seek(0);
    QByteArray bytes = origem.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    // A file without a declaration, or declared UTF-8, is UTF-8; one
    // declared otherwise is the code page of the shops' files.
    const QString inicio = QString::fromLatin1(bytes.left(100));
    const bool outraCodificacao = inicio.startsWith(QStringLiteral("<?xml")) && inicio.contains(QStringLiteral("encoding")) &&
                                  !DeclaraUtf8(inicio);
    return LoadFromString(outraCodificacao ? DeWindows1252(bytes) : QString::fromUtf8(bytes), gerarNFe);
}

bool TNotasFiscais::GravarXML(const QString& pathNomeArquivo) {
    const QFileInfo info(pathNomeArquivo);
    const QString nome = pathNomeArquivo.isEmpty() ? QString() : info.fileName();
    // The folder counts only if the path has a slash. For saida/ the name is empty and the folder
    // is saida, so each note is named by its key; for a.xml the folder comes from the
    // configuration.
    const QString pasta = pathNomeArquivo.contains(u'/') ? info.path() : QString();
    for (auto& n : FItens)
        if (!n->GravarXML(nome, pasta)) return false;
    return true;
}

IDANFeReport& TNotasFiscais::ExigirDANFE() const {
    if (!FComponente.DANFE()) throw EKacNFeException(QStringLiteral("Componente DANFE não associado."));
    return *FComponente.DANFE();
}

// nullptr goes where a single note passes its own model. ExigirDANFE throws first when no report
// is attached, so the calls below do not test for it.
void TNotasFiscais::Imprimir() { ExigirDANFE().ImprimirDANFE(nullptr); }
void TNotasFiscais::ImprimirCancelado() { ExigirDANFE().ImprimirDANFECancelado(nullptr); }
void TNotasFiscais::ImprimirResumido() { ExigirDANFE().ImprimirDANFEResumido(nullptr); }
void TNotasFiscais::ImprimirPDF() { ExigirDANFE().ImprimirDANFEPDF(nullptr); }
void TNotasFiscais::ImprimirResumidoPDF() { ExigirDANFE().ImprimirDANFEResumidoPDF(nullptr); }

} // namespace Kestro::PDV::Fiscal
