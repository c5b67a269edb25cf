#include "nfce/sefaz/KacDFe.h"

#include "foundation/core/ArquivoAtomico.h"
#include "nfce/document/DFeException.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace Kestro::PDV::Fiscal {

namespace {

bool DeclaradoUtf8(const QByteArray& xml) {
    const QByteArray inicio = xml.left(50).toLower();
    const int enc = inicio.indexOf("encoding");
    return enc >= 0 && inicio.indexOf("utf-8", enc) >= 0;
}

QByteArray SemDeclaracao(const QByteArray& xml) {
    const int a = xml.indexOf("<?xml");
    const int b = a < 0 ? -1 : xml.indexOf("?>", a);
    if (a < 0 || b < 0 || !xml.left(a).trimmed().isEmpty()) return xml;
    return xml.mid(b + 2);
}

QString Aspas(const QString& s) { return u'"' + s + u'"'; }

double NumeroVersao(QString texto) {
    bool ok = false;
    const double v = texto.replace(u',', u'.').trimmed().toDouble(&ok);
    return ok ? v : 0;
}

} // namespace

QByteArray XmlComDeclaracaoUtf8(const QByteArray& xml, bool conteudoEhUTF8) {
    if (DeclaradoUtf8(xml)) return xml;
    QByteArray corpo = SemDeclaracao(xml);
    if (!conteudoEhUTF8) corpo = QString::fromLatin1(corpo).toUtf8();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + corpo;
}

TKacDFe::TKacDFe() : FSSL(std::make_unique<TDFeSSL>()) {
    FConfiguracoes = std::make_unique<TConfiguracoes>(this);
    Iniciar();
}

TKacDFe::TKacDFe(TComConfiguracoes, std::unique_ptr<TConfiguracoes> (*criar)(TKacDFe*))
    : FSSL(std::make_unique<TDFeSSL>()) {
    FConfiguracoes = criar(this);
    Iniciar();
}

TKacDFe::~TKacDFe() = default;

void TKacDFe::Iniciar() {
    // The facade starts from the settings' values.
    TConfiguracoes& c = *FConfiguracoes;
    FSSL->SetArquivoPFX(c.Certificados().ArquivoPFX());
    FSSL->SetDadosPFX(c.Certificados().DadosPFX());
    FSSL->SetNumeroSerie(c.Certificados().NumeroSerie());
    FSSL->SetSenha(c.Certificados().Senha());
    FSSL->NameSpaceURI = GetNameSpaceURI();
    FSSL->ProxyHost = c.WebServices().ProxyHost();
    FSSL->ProxyPort = c.WebServices().ProxyPort();
    FSSL->ProxyUser = c.WebServices().ProxyUser();
    FSSL->ProxyPass = c.WebServices().ProxyPass().toUtf8();
    FSSL->TimeOut = c.WebServices().TimeOut();
    FSSL->TimeOutPorThread = c.WebServices().TimeOutPorThread();
    FSSL->SSLType = c.WebServices().SSLType();
}

QString TKacDFe::NomeServicoToNomeSchema(const QString&) const { return {}; }

void TKacDFe::LerParamsIni(bool apenasSeNaoCarregado) {
    if (apenasSeNaoCarregado && FTabelaCarregada) return;
    TWebServicesConf& ws = FConfiguracoes->WebServices();
    if (ws.Params.join(QString()).trimmed().isEmpty()) ws.LerParams();
    FTabela.Carregar(ws.Params);
    FTabelaCarregada = true;
}

QString TKacDFe::LerServicoChaveDeParams(const QString& secao, const QString& nomeServico, double& versao) {
    LerParamsIni(true);
    if (!FTabela.SecaoExiste(secao)) return {};
    const QString prefixo = (nomeServico + u'_').toUpper();
    const QString exato = FTabela.Ler(secao, prefixo + QString::number(versao, 'f', 2));
    if (!exato.isEmpty()) return exato;
    double melhor = 0;
    QString chaveMelhor;
    for (const QString& chave : FTabela.Chaves(secao)) {
        if (!chave.toUpper().startsWith(prefixo)) continue;
        const double v = NumeroVersao(chave.mid(prefixo.size()));
        if (v > 0 && v <= versao + 1e-9 && v > melhor) {
            melhor = v;
            chaveMelhor = chave;
        }
    }
    versao = melhor;
    return melhor > 0 ? FTabela.Ler(secao, chaveMelhor) : FTabela.Ler(secao, nomeServico);
}

void TKacDFe::LerServicoDeParams(const QString& modeloDFe, const QString& uf, NFe::TKacTipoAmbiente ambiente,
                                 const QString& nomeServico, double& versao, QString& url, QString& servico,
                                 QString& soapAction) {
    if (modeloDFe.trimmed().isEmpty()) GerarException(QStringLiteral("ModeloDFe não pode ser vazio"));
    if (uf.trimmed().isEmpty()) GerarException(QStringLiteral("UF não pode ser vazia"));
    LerParamsIni(true);
    const QString recurso = Aspas(FConfiguracoes->WebServices().ResourceName);
    QString secao = modeloDFe + u'_' + uf + u'_' + (ambiente == NFe::taProducao ? u'P' : u'H');
    double w = versao;
    auto consultar = [&] {
        url = LerServicoChaveDeParams(secao, nomeServico, w);
        const QString secaoWsdl = FTabela.Ler(secao, QStringLiteral("WSDL"));
        servico = secaoWsdl.isEmpty() ? QString() : LerServicoChaveDeParams(secaoWsdl, nomeServico, w);
        const QString secaoSoap = FTabela.Ler(secao, QStringLiteral("SoapAction"));
        soapAction = secaoSoap.isEmpty() ? QString() : LerServicoChaveDeParams(secaoSoap, nomeServico, w);
    };
    consultar();
    QStringList visitadas;
    while (url.isEmpty()) {
        if (visitadas.contains(secao.toUpper()))
            GerarException(QStringLiteral("Redirecionamento circular detectado: Sessão %1 no arquivo %2").arg(Aspas(secao), recurso));
        visitadas << secao.toUpper();
        if (!FTabela.SecaoExiste(secao))
            GerarException(QStringLiteral("Sessão %1, não encontrada no arquivo %2").arg(Aspas(secao), recurso));
        const QString usar = FTabela.Ler(secao, QStringLiteral("Usar"));
        if (usar.isEmpty())
            GerarException(QStringLiteral("URL para o serviço %1 não encontrada na sessão %2 no arquivo %3")
                               .arg(Aspas(nomeServico), Aspas(secao), recurso));
        secao = usar;
        w = versao;
        consultar();
    }
    const QString schema = NomeServicoToNomeSchema(nomeServico);
    if (!schema.isEmpty()) {
        double vs = versao;
        QString arquivo;
        AchaArquivoSchema(schema, vs, arquivo);
        if (vs > 0) w = vs;
    }
    if (w > 0) versao = w;
}

double TKacDFe::LerVersaoDeParams(const QString& modeloDFe, const QString& uf, NFe::TKacTipoAmbiente ambiente,
                                  const QString& nomeServico, double versaoBase) {
    QString url, servico, acao;
    LerServicoDeParams(modeloDFe, uf, ambiente, nomeServico, versaoBase, url, servico, acao);
    return versaoBase;
}

QString TKacDFe::LerURLDeParams(const QString& modeloDFe, const QString& uf, NFe::TKacTipoAmbiente ambiente,
                                const QString& nomeServico, double versaoBase) {
    QString url, servico, acao;
    LerServicoDeParams(modeloDFe, uf, ambiente, nomeServico, versaoBase, url, servico, acao);
    return url;
}

QString TKacDFe::VersaoSchemaToStr(double versao) { return versao > 0 ? QString::number(versao, 'f', 2) : QString(); }

double TKacDFe::StrToVersaoSchema(const QString& texto) { return NumeroVersao(texto); }

QString TKacDFe::ObterVersaoArqSchema(const QString& arquivo) const {
    const QString nome = QFileInfo(arquivo).fileName();
    const int p = nome.indexOf(QStringLiteral("_v"));
    if (p < 0) return {};
    const int fim = nome.indexOf(QStringLiteral(".xsd"), p, Qt::CaseInsensitive);
    return nome.mid(p + 2, fim < 0 ? -1 : fim - p - 2);
}

bool TKacDFe::AchaArquivoSchema(const QString& nomeSchema, double& versao, QString& arquivo) {
    arquivo.clear();
    if (nomeSchema.isEmpty()) return false;
    const QString pasta = FConfiguracoes->Arquivos().PathSchemas();
    if (pasta != FPastaSchemas) {
        FListaSchemas.clear();
        FPastaSchemas = pasta;
    }
    if (FListaSchemas.isEmpty()) {
        for (const QString& nome : QDir(pasta).entryList(QDir::Files, QDir::Name))
            if (nome.endsWith(QStringLiteral(".xsd"), Qt::CaseInsensitive)) FListaSchemas << nome;
        if (FListaSchemas.isEmpty())
            GerarException(QStringLiteral("Nenhum arquivo de Schema encontrado na pasta: \r\n") + pasta);
    }
    const QString exato = versao > 0 ? nomeSchema + QStringLiteral("_v") + VersaoSchemaToStr(versao) + QStringLiteral(".xsd")
                                     : nomeSchema + QStringLiteral(".xsd");
    for (const QString& nome : FListaSchemas)
        if (nome.compare(exato, Qt::CaseInsensitive) == 0) {
            arquivo = QDir(pasta).filePath(nome);
            return true;
        }
    if (versao <= 0) return false;
    double melhor = 0;
    QString escolhido;
    const QString prefixo = nomeSchema + QStringLiteral("_v");
    for (const QString& nome : FListaSchemas) {
        if (!nome.startsWith(prefixo)) continue;
        const double v = StrToVersaoSchema(ObterVersaoArqSchema(nome));
        if (v > 0 && v <= versao + 1e-9 && v > melhor) {
            melhor = v;
            escolhido = nome;
        }
    }
    versao = melhor;
    if (escolhido.isEmpty()) return false;
    arquivo = QDir(pasta).filePath(escolhido);
    return true;
}

bool TKacDFe::Gravar(const QString& nomeArquivo, const QByteArray& conteudoXML, const QString& aPath, bool conteudoEhUTF8) {
    const QFileInfo info(nomeArquivo);
    if (info.fileName().trimmed().isEmpty()) GerarException(QStringLiteral("Nome de arquivo não informado"));
    QString pasta = nomeArquivo.contains(u'/') ? info.path() : aPath;
    if (pasta.trimmed().isEmpty()) pasta = FConfiguracoes->Arquivos().PathSalvar();
    QByteArray texto = conteudoXML;
    texto.replace("<-><->", "");
    if (!texto.isEmpty()) texto = XmlComDeclaracaoUtf8(texto, conteudoEhUTF8);
    const QString destino = QDir(pasta).filePath(info.fileName());
    try {
        if (!QDir().mkpath(pasta)) throw EArquivo(QStringLiteral("Pasta não pode ser criada: ") + pasta);
        if (texto.isEmpty() && QFileInfo::exists(destino)) return false;
        GravarArquivoAtomico(destino, texto);
    } catch (const EKacDFeException& e) {
        bool tratado = false;
        FazerLog(QStringLiteral("ERRO: ") + e.Mensagem(), tratado);
        throw;
    } catch (const std::exception& e) {
        GerarException(QStringLiteral("Erro ao salvar."), &e);
    }
    return true;
}

void TKacDFe::EnviarEmail(const QString& sPara, const QString& sAssunto, const QString& sMensagem, const QStringList& sCC,
                          const QStringList& anexos, QIODevice* streamNFe, const QString& nomeArq,
                          const QStringList& sReplyTo, const QStringList& sBCC) {
    const std::shared_ptr<TKacMail> mail = MAIL();
    if (!mail) throw EKacDFeException(QStringLiteral("Componente KacMail não associado"));
    mail->Limpar();
    mail->AdicionarDestinatario(sPara);
    mail->Assunto = sAssunto;
    if (!sMensagem.isEmpty()) {
        mail->Corpo = sMensagem;
        mail->CorpoAlternativo = TextoSemMarcacao(sMensagem);
    }
    mail->LimparAnexos();
    if (streamNFe) mail->AdicionarAnexo(streamNFe, nomeArq);
    for (const QString& a : anexos) mail->AdicionarAnexo(a);
    for (const QString& e : sCC) mail->AdicionarCC(e);
    for (const QString& e : sBCC) mail->AdicionarCCO(e);
    for (const QString& e : sReplyTo) mail->AdicionarResponderPara(e);
    mail->Enviar();
}

void TKacDFe::FazerLog(const QString& msg, bool& tratado) {
    tratado = false;
    if (!msg.isEmpty() && OnGerarLog) OnGerarLog(msg, tratado);
}

void TKacDFe::GerarException(const QString& msg, const std::exception* e) {
    QString texto = msg;
    if (e) {
        const auto* k = dynamic_cast<const Kestro::Exception*>(e);
        const QString detalhe = k ? k->Mensagem() : QString::fromUtf8(e->what());
        texto = msg.isEmpty() ? detalhe : msg + QStringLiteral("\r\n") + detalhe;
    }
    bool tratado = false;
    FazerLog(QStringLiteral("ERRO: ") + texto, tratado);
    // A handler that marks the line handled has logged it; the failure still stands.
    throw EKacDFeException(texto);
}

} // namespace Kestro::PDV::Fiscal
