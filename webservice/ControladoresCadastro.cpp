/*
 * Reads the JSON body of a master-data request, turns it into models and passes them to the
 * route's upload service. AtualizarCadastro is the entry: it calls LerCorpoJson, then Executar
 * picks the model and service types for the route. The order is fixed: the whole body becomes
 * models first, then the terminal is marked, then the upload runs, so a body that fails to parse
 * marks nothing. Failures travel as exceptions up to AtualizarCadastro, which turns them into an
 * answer. RotasCadastro holds the table of paths and texts that the published description also
 * reads.
 */
#include "webservice/ControladoresCadastro.h"

#include <QJsonArray>
#include <QJsonParseError>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::IntegracaoWS {

// The table is a function-local static, built on the first call and kept until the program ends,
// so callers may hold the reference.
const std::vector<TDescricaoRotaCadastro>& RotasCadastro() {
    using R = TRotaCadastro;
    // The initializers are positional and must follow the field order of TDescricaoRotaCadastro;
    // two swapped texts would still compile. The bool has to agree with Executar, which calls
    // AtualizarLista for the true rows and AtualizarObjeto for the false ones.
    static const std::vector<TDescricaoRotaCadastro> rotas = {
        {R::Cliente, "/cliente", true, "TCliente", "Clientes", "Atualização de Clientes", "Clientes",
         "Lista de clientes para atualizar ou cadastrar", "Clientes atualizados", "Erros ao atualizar clientes",
         "clientes atualizados com sucesso"},
        {R::Contador, "/contador", false, "TContador", "Contador", "Atualização do Contador", "Contador",
         "Cadastrar ou atualizar dados do contador", "Contador atualizado", "Erros ao atualizar contador",
         "contador atualizado com sucesso"},
        {R::Empresa, "/empresa", false, "TEmpresa", "Empresa", "Atualização da Empresa", "Empresa",
         "Cadastrar ou Atualizar dados da Empresa", "Empresa cadastrada ou atualizada",
         "Erros durante a gravação das informações", "empresa atualizado com sucesso"},
        {R::Finalizadora, "/finalizadora", true, "TFinalizadora", "Finalizadoras", "Atualização de Finalizadoras",
         "Finalizadoras", "Lista de finalizadoras para atualizar ou cadastrar", "Finalizadoras atualizadas",
         "Erros ao atualizar Finalizadoras", "finalizadoras atualizados com sucesso"},
        {R::Unidade, "/unidade", true, "TUnidade", "Unidades", "Atualização de Unidades", "Unidades",
         "Lista de Unidades para atualizar ou cadastrar", "Unidades atualizadas", "Erros ao atualizar Unidades",
         "unidades atualizados com sucesso"},
        {R::Usuario, "/usuario", true, "TUsuario", "Usuarios", "Atualização de Usuarios", "Usuarios",
         "Lista de Usuarios para atualizar ou cadastrar", "Usuarios atualizados", "Erros ao atualizar Usuarios",
         "usuarios atualizados com sucesso"},
        {R::Produto, "/produto", true, "TProduto", "Produtos", "Atualização de Produtos", "Produtos",
         "Lista de Produtos para atualizar ou cadastrar", "Produtos atualizadas", "Erros ao atualizar Produtos",
         "produtos atualizados com sucesso"},
        {R::DAV, "/dav", false, "TDAV", "DAV", "Cadastro de Pedidos ou Orçamentos", "DAV", "Cadastrar DAV",
         "DAV Cadastrado", "Erros ao cadastrar DAV", "DAV cadastro com sucesso"},
        {R::PreVenda, "/prevenda", false, "TPreVenda", "Pre-Venda", "Cadastrar nova pre-venda", "Pre-Venda",
         "Cadastrar nova pre-venda", "Pre-Venda cadastrada", "Erros ao cadastrar a pre-venda",
         "Pre-Venda cadastrada com sucesso"},
    };
    return rotas;
}

namespace {

// Carries only the byte position, so the refused content is not repeated in the answer.
[[noreturn]] void RecusarUTF8(qsizetype posicao) {
    throw EJsonModelo(QStringLiteral("Body is not a valid JSON: invalid UTF8 string (posicao %1)").arg(posicao));
}

// The value of the four hexadecimal digits at `i` (-1 when they are not).
int Hexadecimal(const QByteArray& t, qsizetype i) {
    // Fewer than four bytes left counts as "not hexadecimal", which keeps the callers free of
    // bounds checks of their own.
    if (i + 4 > t.size()) return -1;
    bool ok = false;
    const int v = t.mid(i, 4).toInt(&ok, 16);
    return ok ? v : -1;
}

// A "\uD800"-"\uDFFF" escape that is not half of a pair names no character:
// the parser would take it into the text, which no encoding then writes.
void RecusarSurrogatoIsolado(const QByteArray& t) {
    // True while `i` is inside a string literal; escapes have a meaning only there.
    bool texto = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (!texto) {
            texto = c == '"';
            continue;
        }
        if (c == '"') {
            texto = false;
        } else if (c == '\\') {
            if (i + 1 < t.size() && t[i + 1] == 'u') {
                const int u = Hexadecimal(t, i + 2);
                // A valid pair is consumed whole below, so a low half met here has no high half
                // before it.
                if (u >= 0xDC00 && u <= 0xDFFF) RecusarUTF8(i);
                if (u >= 0xD800 && u <= 0xDBFF) {
                    const int baixo = i + 7 < t.size() && t[i + 6] == '\\' && t[i + 7] == 'u' ? Hexadecimal(t, i + 8) : -1;
                    if (baixo < 0xDC00 || baixo > 0xDFFF) RecusarUTF8(i);
                    i += 6; // the pair's second half
                }
            }
            ++i; // the escaped character
        }
    }
}

} // namespace

QJsonDocument LerCorpoJson(const TRequisicaoHTTP& requisicao) {
    // Only JSON has a reader; a body without a type has none.
    const QString tipo = requisicao.TipoConteudo.section(u';', 0, 0).trimmed().toLower();
    // Parameters and letter case were dropped above: "Application/JSON; charset=utf-8" compares as
    // "application/json".
    if (tipo != QLatin1String("application/json"))
        throw EJsonModelo(QStringLiteral("Body ContentType \"%1\" not supported").arg(tipo));
    // The trimmed copy serves only the two tests below. The parser gets the body as received, so
    // the position it reports counts from the first byte sent.
    const QByteArray corpo = requisicao.Corpo.trimmed();
    if (corpo.isEmpty()) throw EJsonModelo(QStringLiteral("Body is not a valid JSON (the body is empty)"));
    // The JSON null: no list at all (Qt's reader takes only objects and arrays).
    if (corpo == "null") return QJsonDocument();
    QJsonParseError erro{};
    const QJsonDocument documento = QJsonDocument::fromJson(requisicao.Corpo, &erro);
    if (erro.error != QJsonParseError::NoError)
        throw EJsonModelo(
            QStringLiteral("Body is not a valid JSON: %1 (posicao %2)").arg(erro.errorString()).arg(erro.offset));
    // Runs after the parser has accepted the body, so the scan can rely on strings being closed
    // and escapes being well formed.
    RecusarSurrogatoIsolado(requisicao.Corpo);
    return documento;
}

namespace {

// The word for the "got" part of the messages; "null" is the empty document LerCorpoJson returns
// for a null body.
const char* NomeTipo(const QJsonDocument& d) {
    if (d.isArray()) return "array";
    if (d.isObject()) return "object";
    return d.isNull() ? "null" : "value";
}

QJsonObject Objeto(const QJsonDocument& d) {
    if (!d.isObject())
        throw EJsonModelo(
            QStringLiteral("Body is not a valid JSON Object - Expected object got %1").arg(QLatin1String(NomeTipo(d))));
    return d.object();
}

// One element that fails to convert throws out of the loop, so the list is refused as a whole and
// no partial list reaches a service. An empty array gives an empty vector, which is still
// uploaded.
template <class T>
std::vector<T> Lista(const QJsonDocument& d) {
    if (!d.isArray())
        throw EJsonModelo(
            QStringLiteral("Body is not a valid JSON Array - Expected array got %1").arg(QLatin1String(NomeTipo(d))));
    std::vector<T> itens;
    const QJsonArray a = d.array();
    itens.reserve(size_t(a.size()));
    for (const QJsonValue& v : a)
        itens.push_back(T::DeJson(ObjetoJson(v, QStringLiteral("item"))));
    return itens;
}

// The callback is optional; calling an empty std::function would throw and turn the request into a
// failure.
void Marcar(const TContextoCadastro& c) {
    if (c.BloquearComandos) c.BloquearComandos();
}

// Reads the body as the route's models, marks the terminal, then uploads them.
template <class S, class M>
void AtualizarLista(const QJsonDocument& d, const TContextoCadastro& c) {
    const std::vector<M> lista = Lista<M>(d);
    Marcar(c);
    S(c.Gravacao).Atualizar(lista);
}

// The single-object counterpart of AtualizarLista, with the same order: convert, mark, upload.
template <class S, class M>
void AtualizarObjeto(const QJsonDocument& d, const TContextoCadastro& c) {
    const M modelo = M::DeJson(Objeto(d));
    Marcar(c);
    S(c.Gravacao).Atualizar(modelo);
}

// A new TRotaCadastro value needs its case here as well as its row in RotasCadastro; without a
// case nothing runs and the caller still answers 200.
void Executar(TRotaCadastro rota, const QJsonDocument& d, const TContextoCadastro& c) {
    switch (rota) {
    case TRotaCadastro::Cliente: return AtualizarLista<TClienteService, TCliente>(d, c);
    case TRotaCadastro::Contador: return AtualizarObjeto<TContadorService, TContador>(d, c);
    case TRotaCadastro::Empresa: return AtualizarObjeto<TEmpresaService, TEmpresa>(d, c);
    case TRotaCadastro::Finalizadora: return AtualizarLista<TFinalizadoraService, TFinalizadora>(d, c);
    case TRotaCadastro::Unidade: return AtualizarLista<TUnidadeService, TUnidade>(d, c);
    case TRotaCadastro::Usuario: return AtualizarLista<TUsuarioService, TUsuario>(d, c);
    case TRotaCadastro::DAV: return AtualizarObjeto<TDAVService, TDAV>(d, c);
    case TRotaCadastro::PreVenda: return AtualizarObjeto<TPreVendaService, TPreVenda>(d, c);
    case TRotaCadastro::Produto: {
        // A null body is a missing list, which the service refuses with its own message.
        if (d.isNull()) {
            // The terminal is marked before this refusal too. In the other list routes a null body
            // throws inside Lista, ahead of the mark.
            Marcar(c);
            return TProdutoService(c.Gravacao).Atualizar(nullptr);
        }
        const std::vector<TProduto> lista = Lista<TProduto>(d);
        Marcar(c);
        // The service gets the address of a local list, valid only for the duration of this call.
        return TProdutoService(c.Gravacao).Atualizar(&lista);
    }
    }
}

} // namespace

// LerCorpoJson is called inside the try, so a wrong content type, bad JSON, a model error and an
// upload failure all end in the same kind of answer.
TRespostaHTTP AtualizarCadastro(TRotaCadastro rota, const TRequisicaoHTTP& requisicao,
                                const TContextoCadastro& contexto) {
    try {
        Executar(rota, LerCorpoJson(requisicao), contexto);
        return TRespostaHTTP::SemCorpo(200);
    } catch (const std::exception& e) {
        return TRespostaHTTP::ErroCadastro(MensagemExcecao(e));
    }
}

} // namespace Kestro::PDV::IntegracaoWS
