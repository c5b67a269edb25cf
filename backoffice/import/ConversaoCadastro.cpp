/*
 * Pure conversions from back-office values to the terminal's codes, widths and zero padding. The
 * Normalizar functions work on a copy of the record they receive and return it, using the
 * single-value converters where a field has a rule of its own.
 */
#include "backoffice/import/ConversaoCadastro.h"

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::IntegracaoRetaguarda {

int ConverterRegimeTributario(const QString& regime) {
    if (regime.isEmpty()) return 3;
    switch (regime.at(0).unicode()) {
    case 'S': return 1;
    case 'E': return 2;
    case 'M': return 4;
    default: return 3;
    }
}

QString ConverterTipoUsuario(const QString& tipo) {
    const QString t = tipo.trimmed();
    if (t == QLatin1String("U")) return QStringLiteral("O");
    if (t == QLatin1String("V")) return QStringLiteral("V");
    return QStringLiteral("S");
}

QString ConverterSituacaoCliente(const QString& situacao) {
    return situacao == QLatin1String("L") ? QStringLiteral("L") : QStringLiteral("B");
}

QString CompletarDocumento(const QString& documento, const QString& tipoPessoa) {
    // A text of 11 or more characters is kept whatever the person type, so only shorter ones are
    // padded. For example, "1234567890" becomes "01234567890" for "F" and "00001234567890"
    // otherwise.
    if (documento.size() >= 11) return documento;
    return documento.rightJustified(tipoPessoa == QLatin1String("F") ? 11 : 14, u'0');
}

// An empty telephone becomes ten zeros, not an empty text.
QString CompletarTelefone(const QString& telefone) { return telefone.trimmed().left(10).rightJustified(10, u'0'); }

TParametrosVendaImportados CriarParametrosVendaImportados(const QString& vendaSemEstoque,
                                                          const QString& confirmaSupervisor) {
    const auto valido = [](const QString& v) { return v == QLatin1String("S") || v == QLatin1String("N"); };
    // Trimming comes before the check, so " S " is accepted while "s" or an empty text is refused.
    TParametrosVendaImportados p{vendaSemEstoque.trimmed(), confirmaSupervisor.trimmed()};
    if (!valido(p.VendaSemEstoque) || !valido(p.ConfirmaSupervisor))
        throw EInvalidOpException(
            QStringLiteral("Confira os parametros de venda sem estoque e confirmacao de supervisor na retaguarda."));
    return p;
}

TDadosClienteImportado NormalizarClienteImportado(const TDadosClienteImportado& c) {
    TDadosClienteImportado r = c;
    r.Situacao = ConverterSituacaoCliente(c.Situacao);
    r.Nome = c.Nome.trimmed().left(50);
    // The person type must be trimmed before the document is completed: CompletarDocumento
    // compares it exactly with "F", and "F " would pad to 14 instead of 11.
    r.TipoPessoa = c.TipoPessoa.trimmed();
    r.Documento = CompletarDocumento(c.Documento.trimmed(), r.TipoPessoa);
    r.Telefone = CompletarTelefone(c.Telefone);
    r.Endereco = c.Endereco.trimmed().left(60);
    for (QString* t : {&r.Complemento, &r.Bairro, &r.Cidade, &r.UF, &r.CEP, &r.Observacao})
        *t = t->trimmed();
    return r;
}

TDadosContadorImportado NormalizarContadorImportado(const TDadosContadorImportado& c) {
    TDadosContadorImportado r = c;
    const auto cortar = [](QString& t, int n) { t = t.trimmed().left(n); };
    cortar(r.Nome, 60);
    cortar(r.CRC, 11);
    cortar(r.CPF, 11);
    cortar(r.Endereco, 60);
    cortar(r.Numero, 10);
    cortar(r.Complemento, 30);
    cortar(r.Bairro, 30);
    cortar(r.Cidade, 30);
    cortar(r.Telefone, 10);
    cortar(r.Email, 100);
    // These three are only trimmed, not cut, so a longer text reaches the database at its full
    // length.
    for (QString* t : {&r.CNPJ, &r.UF, &r.CEP})
        *t = t->trimmed();
    return r;
}

TDadosFinalizadoraImportada NormalizarFinalizadoraImportada(const TDadosFinalizadoraImportada& d) {
    TDadosFinalizadoraImportada r = d;
    for (QString* t : {&r.Descricao, &r.Gaveta, &r.Supervisor, &r.TEF, &r.Troco, &r.SolicitarCliente})
        *t = t->trimmed();
    return r;
}

} // namespace Kestro::PDV::IntegracaoRetaguarda
