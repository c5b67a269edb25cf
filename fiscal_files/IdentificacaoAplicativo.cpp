/*
 * Gathers the developer's and the application's identification and formats it as text lines. Criar
 * joins compiled constants, the given version and the values obtained through a reader function,
 * and IdentificacaoAplicativo supplies the running program's version and configuration file. The
 * reader is passed in, so the values can come from another source.
 */
#include "fiscal_files/IdentificacaoAplicativo.h"

#include "foundation/config/ConfigFile.h"
#include "foundation/core/Excecao.h"
#include "foundation/log/DiretoriosAplicativo.h"

namespace Kestro::PDV::Fiscal {

TIdentificacaoAplicativo TIdentificacaoAplicativo::Criar(const QString& versao, const TLerValorConfiguracao& lerValor) {
    TIdentificacaoAplicativo r;
    r.Desenvolvedor.CNPJ = QString::fromLatin1(CNPJDesenvolvedorPAF);
    r.Desenvolvedor.RazaoSocial = QString::fromLatin1(RazaoSocialDesenvolvedorPAF);
    r.Desenvolvedor.Telefone = QString::fromLatin1(TelefoneDesenvolvedorPAF);
    r.Desenvolvedor.Site = QString::fromLatin1(SiteDesenvolvedorPAF);
    r.Nome = QString::fromLatin1(NomeComercialPAF);
    r.Versao = versao;
    // Writes none of the fields set above, so the configuration cannot replace the fixed identity
    // or the version.
    r.CarregarConfiguracao(lerValor);
    return r;
}

void TIdentificacaoAplicativo::CarregarConfiguracao(const TLerValorConfiguracao& lerValor) {
    // Tested before any field changes, so a refused call leaves the object as it was.
    if (!lerValor) throw EArgumentNilException(QStringLiteral("Configuracao"));
    const QString secao = QString::fromLatin1(SecaoIdentificacaoAplicativo);
    auto ler = [&](const char* chave) { return lerValor(secao, QString::fromLatin1(chave)).trimmed(); };
    // These values are assigned even when empty, so loading again clears a value that has since
    // left the configuration.
    Desenvolvedor.EnderecoCompleto = ler("EnderecoCompleto");
    Desenvolvedor.ResponsavelTecnico = ler("ResponsavelTecnico");
    Desenvolvedor.IE = ler("IE");
    Desenvolvedor.IM = ler("IM");
    // Upper-cased after the trim: " sc " becomes "SC".
    Desenvolvedor.UF = ler("UF").toUpper();
    DataAtualizacaoInstalada = ler("DataAtualizacaoInstalada");
}

QStringList TIdentificacaoAplicativo::Linhas() const {
    // The substitute text exists only in the returned lines. The fields stay empty, so other users
    // of the object can still tell a missing value.
    auto valor = [](const QString& v) { return v.trimmed().isEmpty() ? QStringLiteral("Nao cadastrado") : v; };
    // Blank values keep their line, so each item has a fixed position in the list.
    return {QStringLiteral("IDENTIFICACAO DA EMPRESA DESENVOLVEDORA"),
            QStringLiteral("CNPJ...........: ") + valor(Desenvolvedor.CNPJ),
            QStringLiteral("Razao Social...: ") + valor(Desenvolvedor.RazaoSocial),
            QStringLiteral("Endereco.......: ") + valor(Desenvolvedor.EnderecoCompleto),
            QStringLiteral("Telefone.......: ") + valor(Desenvolvedor.Telefone),
            QStringLiteral("Responsavel....: ") + valor(Desenvolvedor.ResponsavelTecnico),
            QStringLiteral("Site...........: ") + valor(Desenvolvedor.Site),
            QString(),
            QStringLiteral("IDENTIFICACAO DO PAF-NFC-E"),
            QStringLiteral("Nome Comercial.: ") + valor(Nome),
            QStringLiteral("Versao.........: ") + valor(Versao),
            QStringLiteral("Atualizacao instalada: ") + valor(DataAtualizacaoInstalada),
            QString(),
            QStringLiteral("Banco de dados local"),
            QStringLiteral("PAF-NFC-e Local")};
}

TIdentificacaoAplicativo IdentificacaoAplicativo() {
    // Nothing is cached: each call reads the version and the configuration again. A missing key
    // reads as an empty text.
    return TIdentificacaoAplicativo::Criar(Infraestrutura::VersaoExecutavel(Infraestrutura::CaminhoExecutavelPDV()),
                                           [](const QString& secao, const QString& chave) {
                                               return Configuracao::ConfigFile().ReadString(secao, chave, QString());
                                           });
}

} // namespace Kestro::PDV::Fiscal
