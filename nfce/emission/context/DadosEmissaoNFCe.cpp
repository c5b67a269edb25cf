/*
 * Builds the data an NFC-e is emitted from and converts it to and from JSON text. A context
 * prepared once by ParaPDV holds the terminal's fixed part; ComporDadosEmissao copies that part
 * and adds what belongs to one sale. DadosEmissaoParaJSON and DadosEmissaoDeJSON are a mirrored
 * pair tied only by their key strings, so a key changed on one side must change on the other. Two
 * independent text helpers close the code: a test for all-zero documents and the parser of the
 * operating mode.
 */
#include "nfce/emission/context/DadosEmissaoNFCe.h"

#include "nfce/emission/context/internal/LeituraJson.h"
#include "sale/DataHora.h"
#include "sale/JsonCompacto.h"
#include "sale/VendaJSON.h"

// The maker's technical responsible comes from the build (CMake cache).
#ifndef KESTRO_RESPTEC_CNPJ
#define KESTRO_RESPTEC_CNPJ ""
#endif
#ifndef KESTRO_RESPTEC_CONTATO
#define KESTRO_RESPTEC_CONTATO ""
#endif
#ifndef KESTRO_RESPTEC_EMAIL
#define KESTRO_RESPTEC_EMAIL ""
#endif
#ifndef KESTRO_RESPTEC_FONE
#define KESTRO_RESPTEC_FONE ""
#endif

namespace Kestro::PDV::Fiscal {

using Interno::TMembrosJson;
using Vendas::TEscritorJson;
using Vendas::TMeioPagamentoVenda;
using Vendas::TValorJson;

// Series, last number and environment stay on the context itself and are not put into
// Dados.Identificacao. ComporDadosEmissao copies only Dados, so its result does not pick up these
// three values from here.
TContextoEmissaoVenda TContextoEmissaoVenda::ParaPDV(const TEmitenteNFCe& emitente, const QString& versaoAplicativo,
                                                     bool producao, int serie, int ultimoNumero) {
    TContextoEmissaoVenda c;
    c.Dados.Emitente = emitente;
    c.Dados.Identificacao.VersaoAplicativo = versaoAplicativo;
    c.Dados.Responsavel.CNPJ = QStringLiteral(KESTRO_RESPTEC_CNPJ);
    c.Dados.Responsavel.Contato = QStringLiteral(KESTRO_RESPTEC_CONTATO);
    c.Dados.Responsavel.Email = QStringLiteral(KESTRO_RESPTEC_EMAIL);
    c.Dados.Responsavel.Telefone = QStringLiteral(KESTRO_RESPTEC_FONE);
    // Same codes as the NF-e field tpAmb: 1 is production, 2 is homologation (testing).
    c.Ambiente = producao ? 1 : 2;
    c.Serie = serie;
    c.UltimoNumero = ultimoNumero;
    return c;
}

// Works on a copy of the context's data, so one context can serve sale after sale. The dadosCartao
// callback is required only if the sale has an approved payment by SiTef, POS or mpOutros.
TDadosEmissaoNFCe ComporDadosEmissao(const TContextoEmissaoVenda& contexto, const TDadosVenda& venda,
                                     const TDadosCartaoPagamento& dadosCartao) {
    TDadosEmissaoNFCe d = contexto.Dados;
    d.Venda = venda;
    d.Consumidor.Documento = venda.Consumidor.Documento;
    d.Consumidor.Nome = venda.Consumidor.Nome;
    d.InformacoesAdicionais = venda.InformacoesAdicionais;
    // The copy brings along whatever cards the context held; without this they would be mixed with
    // those of the sale.
    d.Cartoes.clear();
    for (const auto& p : venda.Pagamentos) {
        // Only approved payments get a card entry. With an approved mpPOS, a refused mpSiTef and
        // an approved payment of a means not listed below, Cartoes ends with one entry.
        if (p.Estado != Vendas::TEstadoPagamento::epAprovado)
            continue;
        if (p.Meio != TMeioPagamentoVenda::mpSiTef && p.Meio != TMeioPagamentoVenda::mpPOS &&
            p.Meio != TMeioPagamentoVenda::mpOutros)
            continue;
        // Tested inside the loop so that a sale with no such payment passes with an empty
        // callback.
        if (!dadosCartao)
            throw EArgumentNilException(QStringLiteral("DadosCartao"));
        d.Cartoes.append(dadosCartao(p));
    }
    return d;
}

QString DadosEmissaoParaJSON(const TDadosEmissaoNFCe& dados) {
    TEscritorJson w;
    Interno::TMembrosEscritos m(w);
    w.IniciarObjeto();
    m.Numero("versao", 1);
    // The sale is embedded as a string that holds its own JSON, not as a nested object; the reader
    // hands that same string to VendaDeJSON.
    m.Texto("venda", Vendas::VendaParaJSON(dados.Venda));
    m.Texto("informacoes", dados.InformacoesAdicionais);

    const TIdentificacaoNFCe& i = dados.Identificacao;
    w.Chave(u"identificacao");
    w.IniciarObjeto();
    m.Numero("serie", i.Serie);
    m.Numero("numero", i.Numero);
    m.Numero("cnf", i.CodigoNumerico);
    m.Numero("emissao_ms", Vendas::DataHoraParaMs(i.Emissao));
    m.Numero("contingencia_ms", Vendas::DataHoraParaMs(i.InicioContingencia));
    m.Logico("offline", i.Offline);
    m.Texto("justificativa", i.Justificativa);
    m.Texto("aplicativo", i.VersaoAplicativo);
    w.FimObjeto();

    const TEmitenteNFCe& e = dados.Emitente;
    w.Chave(u"emitente");
    w.IniciarObjeto();
    m.Texto("cnpj", e.CNPJ);
    m.Texto("ie", e.IE);
    m.Texto("razao", e.RazaoSocial);
    m.Texto("fantasia", e.Fantasia);
    m.Texto("telefone", e.Telefone);
    m.Numero("cep", e.CEP);
    m.Numero("municipio_codigo", e.CodigoMunicipio);
    m.Numero("crt", e.CRT);
    m.Texto("logradouro", e.Logradouro);
    // This "numero" is the address number, as text; the integer "numero" of the document sits in
    // "identificacao", so the two do not clash.
    m.Texto("numero", e.Numero);
    m.Texto("complemento", e.Complemento);
    m.Texto("bairro", e.Bairro);
    m.Texto("municipio", e.Municipio);
    m.Texto("uf", e.UF);
    w.FimObjeto();

    w.Chave(u"consumidor");
    w.IniciarObjeto();
    m.Texto("documento", dados.Consumidor.Documento);
    m.Texto("nome", dados.Consumidor.Nome);
    w.FimObjeto();

    // Stored with the rest, so a text read back gives the responsible it was written with, even in
    // a build configured with another.
    const TResponsavelTecnicoNFCe& r = dados.Responsavel;
    w.Chave(u"responsavel");
    w.IniciarObjeto();
    m.Texto("cnpj", r.CNPJ);
    m.Texto("contato", r.Contato);
    m.Texto("email", r.Email);
    m.Texto("telefone", r.Telefone);
    w.FimObjeto();

    w.Chave(u"cartoes");
    w.IniciarLista();
    for (const auto& c : dados.Cartoes) {
        w.IniciarObjeto();
        m.Texto("pagamento", c.IDPagamento);
        m.Texto("tipo", c.TipoFiscal);
        m.Texto("bandeira", c.Bandeira);
        m.Texto("adquirente", c.CNPJAdquirente);
        m.Texto("autorizacao", c.Autorizacao);
        m.Logico("integrado", c.Integrado);
        w.FimObjeto();
    }
    w.FimLista();
    w.FimObjeto();
    return w.Resultado();
}

// Fills a local object and returns it only at the end, so an exception on the way leaves the
// caller without a half-read result.
TDadosEmissaoNFCe DadosEmissaoDeJSON(const QString& texto) {
    const TValorJson raiz = Interno::LerRaizVersao1(texto, QStringLiteral("Contexto fiscal invalido"),
                                                    QStringLiteral("Versao de contexto fiscal nao suportada"));
    const TMembrosJson m(raiz);

    TDadosEmissaoNFCe d;
    d.Venda = Vendas::VendaDeJSON(m.Texto("venda"));
    d.InformacoesAdicionais = m.Texto("informacoes");

    const TMembrosJson i(m.Objeto("identificacao"));
    d.Identificacao.Serie = i.Inteiro("serie");
    d.Identificacao.Numero = i.Inteiro("numero");
    d.Identificacao.CodigoNumerico = i.Inteiro("cnf");
    // Read as 64 bits because a count of milliseconds passes the 32-bit limit of 2,147,483,647 in
    // under 25 days.
    d.Identificacao.Emissao = Vendas::MsParaDataHora(i.Inteiro64("emissao_ms"));
    d.Identificacao.InicioContingencia = Vendas::MsParaDataHora(i.Inteiro64("contingencia_ms"));
    d.Identificacao.Offline = i.Logico("offline");
    d.Identificacao.Justificativa = i.Texto("justificativa");
    d.Identificacao.VersaoAplicativo = i.Texto("aplicativo");

    const TMembrosJson e(m.Objeto("emitente"));
    d.Emitente.CNPJ = e.Texto("cnpj");
    d.Emitente.IE = e.Texto("ie");
    d.Emitente.RazaoSocial = e.Texto("razao");
    d.Emitente.Fantasia = e.Texto("fantasia");
    d.Emitente.Telefone = e.Texto("telefone");
    d.Emitente.CEP = e.Inteiro("cep");
    d.Emitente.CodigoMunicipio = e.Inteiro("municipio_codigo");
    d.Emitente.CRT = e.Inteiro("crt");
    d.Emitente.Logradouro = e.Texto("logradouro");
    d.Emitente.Numero = e.Texto("numero");
    d.Emitente.Complemento = e.Texto("complemento");
    d.Emitente.Bairro = e.Texto("bairro");
    d.Emitente.Municipio = e.Texto("municipio");
    d.Emitente.UF = e.Texto("uf");

    const TMembrosJson c(m.Objeto("consumidor"));
    d.Consumidor.Documento = c.Texto("documento");
    d.Consumidor.Nome = c.Texto("nome");

    const TMembrosJson r(m.Objeto("responsavel"));
    d.Responsavel.CNPJ = r.Texto("cnpj");
    d.Responsavel.Contato = r.Texto("contato");
    d.Responsavel.Email = r.Texto("email");
    d.Responsavel.Telefone = r.Texto("telefone");

    for (const TValorJson& item : m.Lista("cartoes").Elementos()) {
        // A list may hold values of any JSON type, so each element is checked before its members
        // are read.
        if (!item.EhObjeto())
            TMembrosJson::Invalido("cartoes");
        const TMembrosJson k(item);
        TDadosCartaoNFCe cartao;
        cartao.IDPagamento = k.Texto("pagamento");
        cartao.TipoFiscal = k.Texto("tipo");
        cartao.Bandeira = k.Texto("bandeira");
        cartao.CNPJAdquirente = k.Texto("adquirente");
        cartao.Autorizacao = k.Texto("autorizacao");
        cartao.Integrado = k.Logico("integrado");
        d.Cartoes.append(cartao);
    }
    return d;
}

// True when the text has at least one zero and otherwise only blanks, hyphens, dots or slashes.
// "000.000.000-00" gives true; "000.000.001-00" stops at the 1 and gives false.
bool SomenteZeros(const QString& texto) {
    bool zero = false;
    for (const QChar c : texto) {
        if (c == u'0')
            zero = true;
        else if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'-' && c != u'.' && c != u'/')
            return false;
    }
    // Still false for an empty text or one of separators alone, such as "--".
    return zero;
}

// Case and outer blanks are ignored: " nfce " gives mopNFCe and "Nao_Fiscal" gives mopNaoFiscal.
TModoOperacaoPDV LerModoOperacaoPDV(const QString& texto) {
    const QString t = texto.trimmed().toUpper();
    if (t == u"NFCE")
        return mopNFCe;
    if (t == u"NAO_FISCAL")
        return mopNaoFiscal;
    // There is no default mode: an empty setting is refused like an unknown one.
    throw EArgumentException(QStringLiteral("Tipo de aplicativo invalido: configure NFC-e ou nao fiscal."));
}

} // namespace Kestro::PDV::Fiscal
