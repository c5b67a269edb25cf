/*
 * Asks the service for a table version and turns a state and a version into a converted table.
 * CarregarTabelaIBPT builds one file name, used both on disk and in the download address, has
 * AbrirTabelaIBPT fill a local reader, and copies the result out, so the reader does not outlive
 * the call. The version query and the download each check the address first. Failures of the query
 * end as an empty version, whereas those raised while loading reach the caller.
 */
#include "fiscal_maintenance/OrigemTabelaIBPT.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include "foundation/log/RegistroLog.h"
#include "foundation/startup/DadosTerminal.h"

namespace Kestro::PDV::Fiscal {

namespace {

QString Base(const QString& endereco) {
    QString b = endereco.trimmed();
    while (b.endsWith(u'/'))
        b.chop(1);
    return b;
}

// The version names a file and a path on the server: letters, digits and
// "._-" only, so that no answer can lead elsewhere.
void ValidarVersao(const QString& versao) {
    static const QRegularExpression valida(QStringLiteral("^[A-Za-z0-9._-]{1,40}$"));
    if (!valida.match(versao).hasMatch())
        throw EKacIBPTax(QStringLiteral("Versao da tabela IBPT invalida: \"%1\"").arg(versao.left(40)));
}

} // namespace

void ValidarEnderecoServicoIBPT(const QString& endereco) {
    const QString e = endereco.trimmed();
    if (e.isEmpty()) throw EKacIBPTax(QStringLiteral("Endereco do servico IBPT nao configurado"));
    const QUrl url(e, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty())
        throw EKacIBPTax(QStringLiteral("Endereco do servico IBPT deve usar https"));
}

QString ObterVersaoTabelaIBPT(const TServicoTabelaIBPT& servico) {
    try {
        ValidarEnderecoServicoIBPT(servico.EnderecoBase);
        TConfiguracaoHttpIBPT http = servico.Http;
        // The limit is set on a copy: a version is a short text, while the table download keeps
        // the caller's own limit.
        http.TamanhoMaximo = 64 * 1024;
        const TRespostaHttpIBPT r =
            BaixarHttpsIBPT(http, Base(servico.EnderecoBase) + QStringLiteral("/ibpt/versao.php"));
        if (!r.Aceita()) throw EKacIBPTax(QStringLiteral("Resposta HTTP %1 do servico").arg(r.Status));
        const QString versao = QString::fromUtf8(r.Corpo).trimmed();
        ValidarVersao(versao);
        return versao;
    } catch (const std::exception& e) {
        Infraestrutura::RegistrarLogNFCe(QStringLiteral("Erro ao baixar versão atual da tabela IBPT: ") +
                                         MensagemExcecao(e));
        return {};
    }
}

QString NomeArquivoTabelaIBPT(const QString& uf, const QString& versao) {
    return QStringLiteral("TabelaIBPTax") + uf + versao + QStringLiteral(".csv");
}

void AbrirTabelaIBPT(TKacIBPTax& leitor, const QString& caminho, const QString& nome, const TServicoTabelaIBPT& servico,
                     const std::function<void()>& antesDeBaixar) {
    if (QFileInfo::exists(caminho)) {
        (void)leitor.AbrirTabela(caminho);
        return;
    }
    // The callback runs before the address check, so it has already been called when that check
    // raises. It is not called when the file exists.
    if (antesDeBaixar) antesDeBaixar();
    ValidarEnderecoServicoIBPT(servico.EnderecoBase);
    // The reader takes its settings and address from these two fields, so both must be set before
    // DownloadTabela.
    leitor.Http = servico.Http;
    leitor.URLDownload = Base(servico.EnderecoBase) + QStringLiteral("/ibpt/") + nome;
    if (!leitor.DownloadTabela()) throw EKacIBPTax(QStringLiteral("Não foi possível efetuar o download do arquivo!"));
}

TDadosTabelaIBPT ConverterTabelaIBPT(const TKacIBPTax& leitor) {
    TDadosTabelaIBPT t;
    t.Itens.reserve(size_t(leitor.Itens.Count()));
    for (int i = 0; i < leitor.Itens.Count(); ++i) {
        const TKacIBPTaxRegistro& r = leitor.Itens[i];
        TItemTabelaIBPT item;
        item.Tabela = int(r.Tabela);
        // Only NCM rows go through the key formatting; codes of the other tables are just trimmed.
        item.Codigo = r.Tabela == TKacIBPTaxTabela::tabNCM ? Infraestrutura::FormatarCodigoNCM(r.NCM) : r.NCM.trimmed();
        item.Excecao = r.Excecao;
        item.FederalNacional = r.FederalNacional;
        item.FederalImportado = r.FederalImportado;
        item.Estadual = r.Estadual;
        item.Municipal = r.Municipal;
        t.Itens.push_back(std::move(item));
    }
    t.VigenciaInicio = leitor.VigenciaInicio;
    t.VigenciaFim = leitor.VigenciaFim;
    t.Chave = leitor.ChaveArquivo;
    t.Versao = leitor.VersaoArquivo;
    t.Fonte = leitor.Fonte;
    return t;
}

TDadosTabelaIBPT CarregarTabelaIBPT(const TServicoTabelaIBPT& servico, const QString& pasta, const QString& uf,
                                    const QString& versao, const std::function<void()>& antesDeBaixar) {
    const QString nome = NomeArquivoTabelaIBPT(uf, versao);
    TKacIBPTax leitor;
    AbrirTabelaIBPT(leitor, QDir(pasta).filePath(nome), nome, servico, antesDeBaixar);
    return ConverterTabelaIBPT(leitor);
}

} // namespace Kestro::PDV::Fiscal
