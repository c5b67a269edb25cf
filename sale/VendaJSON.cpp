/*
 * Turns a sale into its JSON snapshot and back, and maps the state, payment and purpose enums to
 * the names stored there. The writers are templates over the JSON writer, so the same code yields
 * text or bytes. Reading parses the text into a TValorJson tree, from which TLeitorObjeto takes
 * members by name and type. Each Escrever function and its Ler counterpart share key names and
 * must change together, with new members optional on reading if stored snapshots are to stay
 * readable. A caller may also serialise items singly with ItemParaBytes and hand those texts back
 * when the whole sale is written.
 */
#include "sale/VendaJSON.h"

#include <limits>

#include "sale/DataHora.h"
#include "sale/JsonCompacto.h"
#include "sale/Valores.h"

namespace Kestro::PDV::Vendas {

namespace {

// The position of a name is the numeric value of its enumerator: NomeEstadoVenda indexes with it
// and DeNome casts the index back. "CONCLUIDA" is at index 2, so value 2 writes it and reading it
// gives value 2. Reordering entries would change what is stored, and renaming one makes existing
// snapshots fail to load.
const QString NomesEstadoVenda[] = {QStringLiteral("EDICAO"), QStringLiteral("PAGAMENTO"),
                                    QStringLiteral("CONCLUIDA"), QStringLiteral("CANCELADA")};
// A new TEstadoPagamento value needs its name here at the matching position, because
// NomeEstadoPagamento indexes the table with no range check.
const QString NomesEstadoPagamento[] = {
    QStringLiteral("CRIADO"),   QStringLiteral("PROCESSANDO"),           QStringLiteral("DESCONHECIDO"),
    QStringLiteral("APROVADO"), QStringLiteral("RECUSADO"), QStringLiteral("CANCELAMENTO_PENDENTE"),
    QStringLiteral("CANCELADO")};
const QString NomesMeio[] = {QStringLiteral("DINHEIRO"),    QStringLiteral("PIX_MANUAL"),
                             QStringLiteral("SITEF"),       QStringLiteral("POS"),
                             QStringLiteral("OUTROS"),      QStringLiteral("CHEQUE"),
                             QStringLiteral("ALIMENTACAO"), QStringLiteral("CREDIARIO"),
                             QStringLiteral("CREDITO_MANUAL"), QStringLiteral("DEBITO_MANUAL")};

// Linear search with an exact, case-sensitive match. N is deduced from the table, so adding a name
// needs no change here, while T must be given by the caller. "PIX_MANUAL" is found at index 1 of
// NomesMeio and returns value 1; "pix_manual" matches nothing and raises.
template <typename T, size_t N>
T DeNome(const QString (&nomes)[N], const QString& nome, const char* mensagem) {
    for (size_t i = 0; i < N; ++i)
        if (nomes[i] == nome) return static_cast<T>(i);
    // The refused name is appended to the message, so each prefix passed in ends with a colon and
    // a space. An unknown name is an error and is not mapped to a default state.
    throw EConvertError(QString::fromLatin1(mensagem) + nome);
}

// Reads the members of one object, raising EConvertError for a missing
// required member or a value of the wrong form.
class TLeitorObjeto {
public:
    explicit TLeitorObjeto(const TValorJson& objeto) : FObjeto(objeto) {}

    // Null means the member is absent. The typed optional readers below forgive only that: a
    // member that is there with the wrong form still raises.
    const TValorJson* Opcional(const char* nome) const { return FObjeto.Membro(QString::fromLatin1(nome)); }

    const TValorJson& Exigir(const char* nome) const {
        const TValorJson* v = Opcional(nome);
        if (!v) throw EConvertError(QStringLiteral("Campo obrigatorio ausente: %1").arg(QLatin1String(nome)));
        return *v;
    }

    // Being noreturn lets the conversions below carry on after the check without a dummy return
    // value. It is static so that ListaObrigatoria can raise the same message.
    [[noreturn]] static void Invalido(const char* nome) {
        throw EConvertError(QStringLiteral("Valor invalido no campo %1").arg(QLatin1String(nome)));
    }

    static QString ComoTexto(const TValorJson& v, const char* nome) {
        if (!v.EhTexto()) Invalido(nome);
        return v.Texto();
    }

    static int64_t ComoInteiro(const TValorJson& v, const char* nome) {
        int64_t n = 0;
        if (!v.Inteiro(n)) Invalido(nome);
        return n;
    }

    // The range is tested on the 64-bit value before narrowing. 2147483648 is refused here, where
    // a bare cast would turn it into -2147483648.
    static int32_t ComoInteiro32(const TValorJson& v, const char* nome) {
        const int64_t n = ComoInteiro(v, nome);
        if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) Invalido(nome);
        return int32_t(n);
    }

    // Money travels as text with "." as the only decimal separator.
    static Currency ComoDinheiro(const TValorJson& v, const char* nome) {
        // Going through ComoTexto means that a JSON number is refused even when its value would
        // fit: "10.50" in quotes is accepted, a bare 10.50 is not.
        const QString t = ComoTexto(v, nome);
        // Checked ahead of the conversion so that the accepted form does not depend on how
        // tolerant Currency::FromString is: "10,50" and " 10.50" both raise with the name of the
        // field.
        if (t.contains(u',') || t != t.trimmed()) Invalido(nome);
        const auto valor = Currency::FromString(t);
        if (!valor) Invalido(nome);
        return *valor;
    }

    QString Texto(const char* nome) const { return ComoTexto(Exigir(nome), nome); }
    // An absent member gives an empty string, so callers cannot tell it from a stored "". The
    // writer relies on this when it leaves out empty members.
    QString TextoOpcional(const char* nome) const {
        const TValorJson* v = Opcional(nome);
        return v ? ComoTexto(*v, nome) : QString();
    }
    int32_t Inteiro32(const char* nome) const { return ComoInteiro32(Exigir(nome), nome); }
    // Absence reads as 0, the same as a stored 0. Use it only for members where the two mean the
    // same.
    int32_t Inteiro32Opcional(const char* nome) const {
        const TValorJson* v = Opcional(nome);
        return v ? ComoInteiro32(*v, nome) : 0;
    }
    int64_t Inteiro(const char* nome) const { return ComoInteiro(Exigir(nome), nome); }
    int64_t InteiroOpcional(const char* nome) const {
        const TValorJson* v = Opcional(nome);
        return v ? ComoInteiro(*v, nome) : 0;
    }
    Currency Dinheiro(const char* nome) const { return ComoDinheiro(Exigir(nome), nome); }
    Currency DinheiroOpcional(const char* nome) const {
        const TValorJson* v = Opcional(nome);
        return v ? ComoDinheiro(*v, nome) : Currency();
    }
    bool Logico(const char* nome) const {
        const TValorJson& v = Exigir(nome);
        if (!v.EhLogico()) Invalido(nome);
        return v.Logico();
    }
    // Only absence gives false. A member holding text or a number raises, so a damaged flag is not
    // silently read as false.
    bool LogicoOpcional(const char* nome) const {
        const TValorJson* v = Opcional(nome);
        if (!v) return false;
        if (!v->EhLogico()) Invalido(nome);
        return v->Logico();
    }

private:
    // A reference, not a copy: the parsed value must outlive the reader. Callers build the reader
    // over a parameter or a local that stays alive for the whole read.
    const TValorJson& FObjeto;
};

// Hands back the same reference it was given, so the check can sit inside the construction of a
// TLeitorObjeto and run before a member is looked up.
const TValorJson& ComoObjeto(const TValorJson& v, const char* lista) {
    if (!v.EhObjeto())
        throw EConvertError(QStringLiteral("Elemento da lista %1 nao e um objeto").arg(QLatin1String(lista)));
    return v;
}

// An absent list and a member that is not a list both raise, while an empty list is accepted and
// yields no elements.
const TValorJson& ListaObrigatoria(const TLeitorObjeto& leitor, const char* nome) {
    const TValorJson& v = leitor.Exigir(nome);
    if (!v.EhLista()) TLeitorObjeto::Invalido(nome);
    return v;
}

template <typename TEscritor>
void EscreverIntermediador(TEscritor& e, const TIdentidadeIntermediadorPagamento& i) {
    e.IniciarObjeto();
    e.Chave(u"versao");
    // The version of the identity alone, independent of the sale's version. LerIntermediador
    // accepts exactly 1, so raising the number here without teaching the reader makes newly
    // written payments unreadable.
    e.Numero(1);
    e.Chave(u"codigo");
    e.Texto(i.Codigo);
    e.Chave(u"nome");
    e.Texto(i.Nome);
    e.Chave(u"cnpj");
    e.Texto(i.CNPJ);
    e.Chave(u"estabelecimento");
    e.Texto(i.IdentificacaoEstabelecimento);
    e.Chave(u"revisao");
    e.Numero(i.Revisao);
    e.FimObjeto();
}

// Unlike the consumer, every member is required here, so a partial identity raises instead of
// loading with blanks.
TIdentidadeIntermediadorPagamento LerIntermediador(const TValorJson& v) {
    if (!v.EhObjeto()) throw EConvertError(QStringLiteral("Identidade do intermediador invalida"));
    const TLeitorObjeto l(v);
    const TValorJson& versao = l.Exigir("versao");
    int64_t n = 0;
    // A missing version has already raised in Exigir. This covers a version that is not an integer
    // as well as one other than 1, before the remaining members are interpreted.
    if (!versao.Inteiro(n) || n != 1)
        throw EConvertError(QStringLiteral("Versao da identidade do intermediador nao suportada"));
    TIdentidadeIntermediadorPagamento i;
    i.Codigo = l.Texto("codigo");
    i.Nome = l.Texto("nome");
    i.CNPJ = l.Texto("cnpj");
    i.IdentificacaoEstabelecimento = l.Texto("estabelecimento");
    i.Revisao = l.Inteiro32("revisao");
    // Validar runs once all the fields are filled. An identity that passes it but holds no data is
    // still refused, because "no intermediary" is expressed by leaving out the member or by an
    // empty text, not by an empty object.
    i.Validar();
    if (!i.PossuiDados()) throw EConvertError(QStringLiteral("Identidade do intermediador vazia"));
    return i;
}

template <typename TEscritor>
void EscreverConsumidor(TEscritor& e, const TConsumidorVenda& c) {
    e.IniciarObjeto();
    e.Chave(u"cliente");
    e.Numero(c.IDCliente);
    // The pairs point into the consumer being written, so no strings are copied. The order here is
    // the order of the keys in the output, and each key must match one read by LerConsumidor.
    const std::pair<const char16_t*, const QString*> textos[] = {
        {u"nome", &c.Nome},     {u"documento", &c.Documento},     {u"telefone", &c.Telefone},
        {u"endereco", &c.Endereco}, {u"complemento", &c.Complemento}, {u"bairro", &c.Bairro},
        {u"cidade", &c.Cidade}, {u"uf", &c.UF},                   {u"cep", &c.CEP}};
    for (const auto& [chave, valor] : textos) {
        e.Chave(chave);
        e.Texto(*valor);
    }
    e.FimObjeto();
}

// Does not check that the value is an object; both calls in VendaDeJSON do so first. Every member
// is optional, so an empty object gives a consumer with client 0 and blank texts.
TConsumidorVenda LerConsumidor(const TValorJson& v) {
    const TLeitorObjeto l(v);
    TConsumidorVenda c;
    c.IDCliente = l.Inteiro32Opcional("cliente");
    c.Nome = l.TextoOpcional("nome");
    c.Documento = l.TextoOpcional("documento");
    c.Telefone = l.TextoOpcional("telefone");
    c.Endereco = l.TextoOpcional("endereco");
    c.Complemento = l.TextoOpcional("complemento");
    c.Bairro = l.TextoOpcional("bairro");
    c.Cidade = l.TextoOpcional("cidade");
    c.UF = l.TextoOpcional("uf");
    c.CEP = l.TextoOpcional("cep");
    return c;
}

template <typename TEscritor>
void EscreverItem(TEscritor& e, const TItemVenda& i) {
    e.IniciarObjeto();
    e.Chave(u"id");
    e.Texto(i.ID);
    e.Chave(u"produto");
    e.Numero(i.IDProduto);
    e.Chave(u"codigo");
    e.Texto(i.Codigo);
    e.Chave(u"descricao");
    e.Texto(i.Descricao);
    e.Chave(u"unidade");
    e.Texto(i.Unidade);
    e.Chave(u"quantidade");
    // Quantities and money are written as text because ComoDinheiro accepts nothing else.
    // Switching one of them to Numero would produce snapshots that LerItem refuses.
    e.Texto(ValorParaAssinatura(i.Quantidade));
    e.Chave(u"unitario");
    e.Texto(ValorParaAssinatura(i.Unitario));
    e.Chave(u"desconto");
    e.Texto(ValorParaAssinatura(i.Desconto));
    e.Chave(u"acrescimo");
    e.Texto(ValorParaAssinatura(i.Acrescimo));
    e.Chave(u"desconto_rateado");
    e.Texto(ValorParaAssinatura(i.DescontoRateado));
    e.Chave(u"acrescimo_rateado");
    e.Texto(ValorParaAssinatura(i.AcrescimoRateado));
    e.Chave(u"cancelado");
    e.Logico(i.Cancelado);
    e.Chave(u"fiscal");
    e.Texto(i.DadosFiscais);
    e.Chave(u"aliquota_tipo");
    e.Texto(i.AliquotaTipo);
    e.Chave(u"aliquota_indice");
    e.Numero(i.AliquotaIndice);
    e.Chave(u"aliquota_valor");
    e.Texto(ValorParaAssinatura(i.AliquotaValor));
    e.Chave(u"arredondamento");
    e.Texto(i.Arredondamento);
    e.Chave(u"producao");
    e.Texto(i.Producao);
    e.Chave(u"observacao");
    e.Texto(i.Observacao);
    // Left out when empty. LerItem treats an absent grid as an empty one, so the item comes back
    // the same.
    if (!i.Grade.isEmpty()) {
        e.Chave(u"grade");
        e.IniciarLista();
        for (const auto& g : i.Grade) {
            e.IniciarObjeto();
            e.Chave(u"id");
            e.Numero(g.IDGrade);
            e.Chave(u"quantidade");
            e.Texto(ValorParaAssinatura(g.Quantidade));
            e.FimObjeto();
        }
        e.FimLista();
    }
    e.FimObjeto();
}

// Identification, quantity, price, the item's own adjustments, the cancelled flag and the fiscal
// data are required. The apportioned adjustments, rate, rounding, production, note and grid may be
// missing and then read as 0 or empty.
TItemVenda LerItem(const TValorJson& v) {
    const TLeitorObjeto l(ComoObjeto(v, "itens"));
    TItemVenda i;
    i.ID = l.Texto("id");
    i.IDProduto = l.Inteiro32("produto");
    i.Codigo = l.Texto("codigo");
    i.Descricao = l.Texto("descricao");
    i.Unidade = l.Texto("unidade");
    i.Quantidade = l.Dinheiro("quantidade");
    i.Unitario = l.Dinheiro("unitario");
    i.Desconto = l.Dinheiro("desconto");
    i.Acrescimo = l.Dinheiro("acrescimo");
    i.DescontoRateado = l.DinheiroOpcional("desconto_rateado");
    i.AcrescimoRateado = l.DinheiroOpcional("acrescimo_rateado");
    i.Cancelado = l.Logico("cancelado");
    i.DadosFiscais = l.Texto("fiscal");
    i.AliquotaTipo = l.TextoOpcional("aliquota_tipo");
    i.AliquotaIndice = l.Inteiro32Opcional("aliquota_indice");
    i.AliquotaValor = l.DinheiroOpcional("aliquota_valor");
    i.Arredondamento = l.TextoOpcional("arredondamento");
    i.Producao = l.TextoOpcional("producao");
    i.Observacao = l.TextoOpcional("observacao");
    if (const TValorJson* grade = l.Opcional("grade")) {
        if (!grade->EhLista()) throw EConvertError(QStringLiteral("Grade JSON invalida"));
        for (const auto& g : grade->Elementos()) {
            const TLeitorObjeto lg(ComoObjeto(g, "grade"));
            // The grid id is read as 64 bits, unlike the product id, which must fit in 32.
            i.Grade.append({lg.Inteiro("id"), lg.Dinheiro("quantidade")});
        }
        // Called after the last entry is appended and after the quantity was read above, so the
        // check sees the complete item.
        i.ValidarGrade();
    }
    return i;
}

template <typename TEscritor>
void EscreverPagamento(TEscritor& e, const TPagamentoVenda& p) {
    e.IniciarObjeto();
    e.Chave(u"id");
    e.Texto(p.ID);
    e.Chave(u"chave");
    e.Texto(p.ChaveComando);
    e.Chave(u"finalizadora");
    e.Numero(p.IDFinalizadora);
    e.Chave(u"meio");
    e.Texto(NomeMeioPagamento(p.Meio));
    e.Chave(u"valor");
    e.Texto(ValorParaAssinatura(p.Valor));
    e.Chave(u"estado");
    e.Texto(NomeEstadoPagamento(p.Estado));
    e.Chave(u"externo");
    e.Texto(p.IdentificacaoExterna);
    e.Chave(u"recuperacao");
    e.Texto(p.DadosRecuperacao);
    if (p.Intermediador.PossuiDados()) {
        // The check made by LerIntermediador on reading is made here first, so an inconsistent
        // identity is caught while saving and not when the sale is next loaded.
        p.Intermediador.Validar();
        e.Chave(u"intermediador");
        EscreverIntermediador(e, p.Intermediador);
    }
    e.FimObjeto();
}

TPagamentoVenda LerPagamento(const TValorJson& v) {
    const TLeitorObjeto l(ComoObjeto(v, "pagamentos"));
    TPagamentoVenda p;
    p.ID = l.Texto("id");
    p.ChaveComando = l.Texto("chave");
    p.IDFinalizadora = l.Inteiro32("finalizadora");
    p.Meio = MeioPagamentoDeNome(l.Texto("meio"));
    p.Valor = l.Dinheiro("valor");
    p.Estado = EstadoPagamentoDeNome(l.Texto("estado"));
    p.IdentificacaoExterna = l.Texto("externo");
    p.DadosRecuperacao = l.Texto("recuperacao");
    // Absence leaves the default identity. If the member is present it must be complete and not
    // empty, or the whole sale fails to load.
    if (const TValorJson* intermediador = l.Opcional("intermediador")) p.Intermediador = LerIntermediador(*intermediador);
    return p;
}

} // namespace

// The three lookups below index directly, so the value must be a declared enumerator. One cast
// from an unchecked integer could read outside the table.
QString NomeEstadoVenda(TEstadoVenda estado) { return NomesEstadoVenda[static_cast<int>(estado)]; }
QString NomeEstadoPagamento(TEstadoPagamento estado) { return NomesEstadoPagamento[static_cast<int>(estado)]; }
QString NomeMeioPagamento(TMeioPagamentoVenda meio) { return NomesMeio[static_cast<int>(meio)]; }
// Values other than fvNaoFiscal all give "NFCE", so a new purpose needs its own case here as well
// as in EscreverVenda and VendaDeJSON.
QString NomeFinalidadeVenda(TFinalidadeVenda finalidade) {
    return finalidade == TFinalidadeVenda::fvNaoFiscal ? QStringLiteral("NAO_FISCAL") : QStringLiteral("NFCE");
}

TEstadoVenda EstadoVendaDeNome(const QString& nome) {
    return DeNome<TEstadoVenda>(NomesEstadoVenda, nome, "Estado de venda desconhecido: ");
}
TEstadoPagamento EstadoPagamentoDeNome(const QString& nome) {
    return DeNome<TEstadoPagamento>(NomesEstadoPagamento, nome, "Estado de pagamento desconhecido: ");
}
TMeioPagamentoVenda MeioPagamentoDeNome(const QString& nome) {
    return DeNome<TMeioPagamentoVenda>(NomesMeio, nome, "Meio de pagamento desconhecido: ");
}

// The identity is validated before the test for data. An empty one gives an empty string, which
// IntermediadorDeJSON turns back into an empty identity.
QString IntermediadorParaJSON(const TIdentidadeIntermediadorPagamento& identidade) {
    identidade.Validar();
    if (!identidade.PossuiDados()) return {};
    TEscritorJson e;
    EscreverIntermediador(e, identidade);
    return e.Resultado();
}

TIdentidadeIntermediadorPagamento IntermediadorDeJSON(const QString& texto) {
    if (texto.isEmpty()) return {};
    TValorJson v;
    // Only the parsing is inside the try: a syntax error gets this general message, while errors
    // from LerIntermediador keep their own, which name the field at fault.
    try {
        v = TValorJson::Ler(texto);
    } catch (const EConvertError&) {
        throw EConvertError(QStringLiteral("Identidade do intermediador invalida"));
    }
    return LerIntermediador(v);
}

namespace {

// The whole sale; the items' texts come from `itens` when given.
template <typename TSaida>
TSaida EscreverVenda(const TDadosVenda& d, const QList<TSaida>* itens) {
    TEscritorJsonEm<TSaida> e;
    // Initial capacity: 2048 for the sale's own members plus each item text and one separator. Two
    // item texts of 300 and 500 give 2048 + 301 + 501 = 2850. Without item texts it stays at 2048.
    qsizetype tamanho = 2048;
    if (itens)
        for (const TSaida& t : *itens)
            tamanho += t.size() + 1;
    e.Reservar(tamanho);
    e.IniciarObjeto();
    e.Chave(u"versao");
    // Version 2 is the one written, with the consumer as an object. A version 1 snapshot that is
    // loaded and saved again therefore comes out as version 2.
    e.Numero(2);
    e.Chave(u"id");
    e.Texto(d.ID);
    e.Chave(u"chave");
    e.Texto(d.ChaveAbertura);
    if (!d.InformacoesAdicionais.isEmpty()) {
        e.Chave(u"informacoes_adicionais");
        e.Texto(d.InformacoesAdicionais);
    }
    e.Chave(u"terminal");
    e.Numero(d.Terminal);
    e.Chave(u"operador");
    e.Numero(d.Operador);
    e.Chave(u"crt");
    e.Numero(d.RegimeTributario);
    e.Chave(u"revisao");
    e.Numero(d.Revisao);
    e.Chave(u"estado");
    e.Texto(NomeEstadoVenda(d.Estado));
    e.Chave(u"criada_ms");
    e.Numero(DataHoraParaMs(d.CriadaEm));
    e.Chave(u"consumidor");
    EscreverConsumidor(e, d.Consumidor);
    if (!d.Vinculos.Integracao.isEmpty()) {
        e.Chave(u"integracao");
        e.Texto(d.Vinculos.Integracao);
    }
    e.Chave(u"vendedor");
    e.Numero(d.Vinculos.Vendedor);
    e.Chave(u"dav");
    e.Numero(d.Vinculos.DAV);
    e.Chave(u"pre_venda");
    e.Numero(d.Vinculos.PreVenda);
    if (!d.Vinculos.DAVsAdicionais.isEmpty()) {
        e.Chave(u"davs_adicionais");
        e.IniciarLista();
        for (int32_t dav : d.Vinculos.DAVsAdicionais) e.Numero(dav);
        e.FimLista();
    }
    e.Chave(u"desconto_global");
    e.Texto(ValorParaAssinatura(d.DescontoGlobal));
    e.Chave(u"acrescimo_global");
    e.Texto(ValorParaAssinatura(d.AcrescimoGlobal));
    e.Chave(u"cancelamento_operador");
    e.Numero(d.OperadorCancelamento);
    e.Chave(u"cancelamento_motivo");
    e.Texto(d.MotivoCancelamento);
    // Written only for a non-fiscal sale. When it is absent, VendaDeJSON leaves the default of
    // TDadosVenda in place, so that default decides how such a snapshot is read.
    if (d.Finalidade == TFinalidadeVenda::fvNaoFiscal) {
        e.Chave(u"finalidade");
        e.Texto(u"NAO_FISCAL");
    }
    if (d.EmissaoRetaguarda) {
        e.Chave(u"emissao_retaguarda");
        e.Logico(true);
    }
    if (!d.IDCancelamentoFiscal.isEmpty()) {
        e.Chave(u"cancelamento_fiscal");
        e.Texto(d.IDCancelamentoFiscal);
    }
    if (!d.IDCancelamentoNaoFiscal.isEmpty()) {
        e.Chave(u"cancelamento_nao_fiscal");
        e.Texto(d.IDCancelamentoNaoFiscal);
    }
    e.Chave(u"cancelada_ms");
    e.Numero(DataHoraParaMs(d.CanceladaEm));
    e.Chave(u"itens");
    e.IniciarLista();
    // Walked by index because item texts are matched by position. Bruto puts the text in as it
    // stands, so each one must be the ItemParaBytes result for the present state of the item at
    // that index; an outdated text would be stored in place of the current values.
    for (qsizetype i = 0; i < d.Itens.size(); ++i) {
        if (itens)
            e.Bruto((*itens)[i]);
        else
            EscreverItem(e, d.Itens[i]);
    }
    e.FimLista();
    e.Chave(u"pagamentos");
    e.IniciarLista();
    for (const auto& p : d.Pagamentos) EscreverPagamento(e, p);
    e.FimLista();
    e.FimObjeto();
    return e.Resultado();
}

} // namespace

QString VendaParaJSON(const TDadosVenda& dados) { return EscreverVenda<QString>(dados, nullptr); }

QByteArray VendaParaBytes(const TDadosVenda& dados) { return EscreverVenda<QByteArray>(dados, nullptr); }

// Uses the same EscreverItem as the full sale, so the result can stand in for the item when passed
// to the VendaParaBytes overload that takes item texts.
QByteArray ItemParaBytes(const TItemVenda& item) {
    TEscritorJsonBytes e;
    EscreverItem(e, item);
    return e.Resultado();
}

QByteArray VendaParaBytes(const TDadosVenda& dados, const QList<QByteArray>& itens) {
    // Equal counts keep the indexing in EscreverVenda within the list. Only the number is
    // compared, so the caller must keep the texts in the order of dados.Itens.
    if (itens.size() != dados.Itens.size())
        throw EArgumentException(QStringLiteral("Textos dos itens nao correspondem a venda"));
    return EscreverVenda(dados, &itens);
}

// Checks the form of the snapshot plus the links, grids and intermediaries. The consistency of the
// sale as a whole is left to the TVenda constructor. A failure raises before the return, so no
// half-read sale reaches the caller.
TDadosVenda VendaDeJSON(const QString& texto) {
    TValorJson raiz;
    try {
        raiz = TValorJson::Ler(texto);
    } catch (const EConvertError&) {
        throw EConvertError(QStringLiteral("Snapshot de venda invalido"));
    }
    if (!raiz.EhObjeto()) throw EConvertError(QStringLiteral("Snapshot de venda invalido"));
    const TLeitorObjeto l(raiz);

    int64_t versao = 0;
    // Read with Opcional so that a missing version gives the same "not supported" message as an
    // unknown one.
    const TValorJson* v = l.Opcional("versao");
    if (!v || !v->Inteiro(versao) || (versao != 1 && versao != 2))
        throw EConvertError(QStringLiteral("Versao de snapshot nao suportada"));

    TDadosVenda d;
    d.ID = l.Texto("id");
    d.ChaveAbertura = l.Texto("chave");
    d.InformacoesAdicionais = l.TextoOpcional("informacoes_adicionais");
    d.Terminal = l.Inteiro32("terminal");
    d.Operador = l.Inteiro32("operador");
    d.RegimeTributario = l.Inteiro32Opcional("crt");
    d.Revisao = l.Inteiro32("revisao");
    d.Estado = EstadoVendaDeNome(l.Texto("estado"));
    d.CriadaEm = MsParaDataHora(l.Inteiro("criada_ms"));

    const TValorJson& consumidor = l.Exigir("consumidor");
    if (versao == 2) {
        if (!consumidor.EhObjeto()) throw EConvertError(QStringLiteral("Consumidor do snapshot invalido"));
        d.Consumidor = LerConsumidor(consumidor);
    } else {
        // Version 1 kept the consumer as text: its JSON object, or just the name.
        if (!consumidor.EhTexto()) throw EConvertError(QStringLiteral("Consumidor do snapshot invalido"));
        // A text holding a JSON object is read member by member. One such as CONSUMIDOR FINAL does
        // not parse, so the exception is swallowed, objeto stays false and the text becomes the
        // name. A text that parses to something other than an object is also taken as the name.
        TValorJson interno;
        bool objeto = false;
        try {
            interno = TValorJson::Ler(consumidor.Texto());
            objeto = interno.EhObjeto();
        } catch (const EConvertError&) {
        }
        // Outside the try on purpose of control flow: a member of the wrong type inside the object
        // raises from here, and the raw JSON is not taken for a name.
        if (objeto) {
            d.Consumidor = LerConsumidor(interno);
        } else {
            d.Consumidor.Nome = consumidor.Texto();
        }
    }

    d.Vinculos.Integracao = l.TextoOpcional("integracao");
    d.Vinculos.Vendedor = l.Inteiro32Opcional("vendedor");
    d.Vinculos.DAV = l.Inteiro32Opcional("dav");
    d.Vinculos.PreVenda = l.Inteiro32Opcional("pre_venda");
    if (const TValorJson* davs = l.Opcional("davs_adicionais")) {
        if (!davs->EhLista()) throw EConvertError(QStringLiteral("Lista de DAVs invalida"));
        // Each element must be a 32-bit integer, and the stored order is kept. An error names the
        // list, not the position of the element.
        for (const auto& dav : davs->Elementos())
            d.Vinculos.DAVsAdicionais.append(TLeitorObjeto::ComoInteiro32(dav, "davs_adicionais"));
    }
    // Runs after the last link is read, since it judges them together; a link assigned below this
    // call would escape the check.
    d.Vinculos.Validar();

    d.DescontoGlobal = l.DinheiroOpcional("desconto_global");
    d.AcrescimoGlobal = l.DinheiroOpcional("acrescimo_global");
    d.OperadorCancelamento = l.Inteiro32Opcional("cancelamento_operador");
    d.MotivoCancelamento = l.TextoOpcional("cancelamento_motivo");
    // Only absence is accepted as "not stated". A value that is not text, or a name other than
    // these two, raises, so a sale is not loaded under a guessed purpose.
    if (const TValorJson* finalidade = l.Opcional("finalidade")) {
        if (finalidade->EhTexto() && finalidade->Texto() == u"NFCE")
            d.Finalidade = TFinalidadeVenda::fvNFCe;
        else if (finalidade->EhTexto() && finalidade->Texto() == u"NAO_FISCAL")
            d.Finalidade = TFinalidadeVenda::fvNaoFiscal;
        else
            throw EConvertError(QStringLiteral("Finalidade da venda invalida"));
    }
    d.EmissaoRetaguarda = l.LogicoOpcional("emissao_retaguarda");
    d.IDCancelamentoFiscal = l.TextoOpcional("cancelamento_fiscal");
    d.IDCancelamentoNaoFiscal = l.TextoOpcional("cancelamento_nao_fiscal");
    // Without the member, 0 goes to MsParaDataHora, the same as a stored 0.
    d.CanceladaEm = MsParaDataHora(l.InteiroOpcional("cancelada_ms"));

    // Both lists must be present, though they may be empty. Items are appended in stored order,
    // which matters to callers that later pair them with item texts by position.
    for (const auto& item : ListaObrigatoria(l, "itens").Elementos()) d.Itens.append(LerItem(item));
    for (const auto& p : ListaObrigatoria(l, "pagamentos").Elementos()) d.Pagamentos.append(LerPagamento(p));
    return d;
}

} // namespace Kestro::PDV::Vendas
