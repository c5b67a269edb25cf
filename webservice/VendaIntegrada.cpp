/*
 * Turns a sale posted by the integrating system into a commercial sale with its payments and a
 * delivered NFC-e, and cancels such a sale on request. RegistrarVendaHTTP reads the body and calls
 * TVendaService::RegistrarVenda, which ends an interrupted earlier attempt, then recovers or
 * registers the order on the main thread, and last closes it through ExecutarFechamentoIntegrado.
 * FIDVendaComercial (the sale being built) and FFechamento (the outcome) carry the state between
 * these steps, so the registration must run before Fechar. Steps that change the sale are handed
 * over with FPassagem.Executar, while fiscal processing is called outside it. Cancellation goes
 * through TVendaFiscalIntegrada, and the last functions find and end REST sales that stopped
 * halfway.
 */
#include "webservice/VendaIntegrada.h"

#include <QDate>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

#include "foundation/core/PontoFalha.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/Comando.h"
#include "foundation/log/RegistroLog.h"
#include "nfce/corrections/DocumentoHistoricoKac.h"
#include "nfce/document/model/NFe.h"
#include "payments/Intermediadores.h"
#include "payments/PagamentoManual.h"
#include "payments/PagamentoPOS.h"
#include "sale/Valores.h"
#include "sale/Venda.h"
#include "sale/store/CabecalhoCupom.h"
#include "sale/store/UnidadeTrabalho.h"
#include "webservice/ControladoresCadastro.h"
#include "webservice/GravacaoCadastros.h"

namespace Kestro::PDV::IntegracaoWS {

using Vendas::EVenda;
using Vendas::TDadosVenda;
using Vendas::TEstadoVenda;
using Vendas::TMeioPagamentoVenda;
using Vendas::TPagamentoVenda;

namespace {

QString NovoGUID() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

// Declared noreturn so that callers can end a switch case or an else branch with it: in
// MeioPagamentoIntegrado a refused case does not run into the next one, and no dummy value has to
// be returned.
[[noreturn]] void FalharVenda(const char* texto) { throw EVenda(QString::fromUtf8(texto)); }

void LogErro(const QString& linha) { Infraestrutura::RegistrarLogPDV(linha, QStringLiteral("WEBSERVICE")); }

// The sale ended before fiscal sending by the sale service (main thread).
void EncerrarVendaREST(const TDependenciasVendaServiceHTTP& d, const QString& venda, const QString& motivo,
                       const QString& chave) {
    // EncerrarREST is the flag PedidoRecuperacaoREST sets too. Here the operator is the one
    // identified at the time of the call, not the one stored with the sale.
    Vendas::TPedidoReaberturaVenda pedido;
    pedido.IDVenda = venda;
    pedido.Chave = chave;
    pedido.Operador = d.ConsultarOperador();
    pedido.EncerrarREST = true;
    // Only the caller's text is cut. With the 28 characters of the prefix the whole reason has at
    // most 278.
    pedido.Motivo = QStringLiteral("Encerramento da venda REST: ") + motivo.left(250);
    d.Encerrar(pedido);
    PontoFalha("rest.venda_encerrada");
}

} // namespace

// Maps the outcome of the closing to the HTTP status. fiNaoIniciado gives 0, which is no HTTP
// status: RegistrarVendaHTTP asks only after the order was recovered or closed, and both set
// another outcome. There is no default label, so a compiler that checks enum switches can point
// out an outcome added later.
int StatusDesfecho(TDesfechoFechamentoIntegrado desfecho) {
    switch (desfecho) {
    case TDesfechoFechamentoIntegrado::fiEntregue: return 200;
    case TDesfechoFechamentoIntegrado::fiConflito: return 409;
    case TDesfechoFechamentoIntegrado::fiIntervencao: return 422;
    case TDesfechoFechamentoIntegrado::fiFalha: return 502;
    case TDesfechoFechamentoIntegrado::fiNaoIniciado: break;
    }
    return 0;
}

// Outer blanks are ignored, but the rest is compared as text: a CNPJ written with dots and slash
// differs from the same one in digits only. The caller skips this check when the request carries
// no CNPJ.
void ValidarCNPJVendaIntegrada(const QString& informado, const QString& empresa) {
    if (informado.trimmed() != empresa.trimmed())
        throw EVenda(
            QStringLiteral("CNPJ informado para venda diferente do cadastrado no sistema, não é possível continuar."));
}

// The checks go from the terminal to the operator, the day and the open sales, and the first that
// fails gives the message. It writes nothing, so VerificarAntesVenda can run it both before the
// products are registered and again just before the sale opens.
void ValidarInicioVendaIntegrada(int terminal, int operador, const Caixa::TEstadoDia& dia,
                                 const QList<TDadosVenda>& abertas) {
    if (terminal <= 0) throw EArgumentException(QStringLiteral("Configure o numero do caixa antes de operar."));
    if (operador < 1)
        throw EInvalidOpException(QStringLiteral("Identifique o operador no PDV antes de iniciar a venda integrada"));
    if (!dia.Existe || !dia.Aberto || !dia.Movimento.isValid())
        throw EInvalidOpException(QStringLiteral("Abra o dia no PDV antes de iniciar a venda integrada"));
    if (abertas.size() > 1)
        throw EInvalidOpException(
            QStringLiteral("Mais de uma venda em andamento; selecione a venda para retomar no PDV"));
    // One open sale always refuses the new one; the branches differ only in the message. A sale of
    // another terminal or without an ID is reported as inconsistent, otherwise its ID is named so
    // that the operator can resume it.
    if (abertas.size() == 1) {
        const TDadosVenda& v = abertas.first();
        if (v.Terminal != terminal || v.ID.isEmpty())
            throw EInvalidOpException(QStringLiteral("Contexto da venda em andamento inconsistente"));
        throw EInvalidOpException(QStringLiteral("Existe venda em andamento: ") + v.ID +
                                  QStringLiteral("; retome os itens ou pagamentos no PDV antes de iniciar outra"));
    }
}

// Outer blanks are refused instead of trimmed, because the number is stored and searched exactly
// as it came: " 123" and "123" would be two orders. The limit of 50 is the one
// LerEstadoPedidoPersistido and CancelarCupomFiscalId use before they search CEGID_TICKET.
void ValidarPedidoExterno(const QString& idvenda) {
    if (idvenda.isEmpty() || idvenda.size() > 50 || idvenda.trimmed() != idvenda)
        throw EArgumentException(
            QStringLiteral("Pedido externo deve ter de 1 a 50 caracteres sem espacos nas extremidades"));
}

// Joins the footer and the payment notes, one line each. The footer "Obrigado" with a payment
// "PIX" noted "pago" gives "Obrigado", a line break and "PIX: pago". A payment with a blank note
// adds no line, and without a footer the text starts at the first note, with no leading break.
QString MontarInformacoesAdicionais(const QString& rodape, const TVenda& origem) {
    QString texto = rodape.trimmed();
    for (const TVendaPagamento& p : origem.Pagamentos) {
        if (p.Observacao.trimmed().isEmpty()) continue;
        if (!texto.isEmpty()) texto += QStringLiteral("\r\n");
        texto += p.DESCRICAO.trimmed() + QStringLiteral(": ") + p.Observacao.trimmed();
    }
    return texto;
}

// The one-letter kinds I, N and F are doubled, so " i " becomes "II". Anything else passes trimmed
// and in upper case, so "t" becomes "T" and "II" stays "II".
QString AliquotaTipoIntegrada(const QString& recebido) {
    const QString tipo = recebido.trimmed().toUpper();
    if (tipo == u"I" || tipo == u"N" || tipo == u"F") return tipo + tipo;
    return tipo;
}

// Corrects the product in place and returns one line for each correction. A second run changes
// nothing, since every replacement passes its own test. ValidarLimitesVendaIntegrada runs it on a
// copy and CadastrarProdutoIntegrado on the sale's item itself, so the fiscal capture that follows
// in PrepararVenda sees the corrected values.
QStringList NormalizarTributacaoIntegrada(TProduto& p) {
    QStringList log;
    // Only -9 to -1 are converted; other values stay as received. The line is built before the
    // field changes, so the log shows the value that was sent.
    if (p.ORIGEM >= -9 && p.ORIGEM <= -1) {
        log << QStringLiteral("Origem enviado \"%1\" inválido, convertendo para nacional \"0\"").arg(p.ORIGEM);
        p.ORIGEM = 0;
    }
    // The CST column is later written as the origin followed by this code, so the code alone may
    // have two characters. A received "060" is replaced as a whole by "00"; it is not shortened to
    // "60".
    if (p.CST.trimmed().size() > 2) {
        log << QStringLiteral("CST enviado \"%1\" inválido, convertendo para tributado normal \"00\"").arg(p.CST);
        p.CST = QStringLiteral("00");
    }
    if (p.CSOSN.trimmed().size() > 3) {
        log << QStringLiteral("CSOSN enviado \"%1\" inválido, convertendo para tributado normal \"102\"").arg(p.CSOSN);
        p.CSOSN = QStringLiteral("102");
    }
    // A blank class replaces the three rates as well, even when the request sent some. When a
    // class was sent, its rates are kept as they came, zeros included.
    if (p.CCLASSTRIB.trimmed().isEmpty()) {
        log << QStringLiteral("Reforma tributaria vazia, aceitando valores padrão para emissao");
        p.CCLASSTRIB = QStringLiteral("000001");
        p.AliqCBS = Currency::FromRaw(9000);
        p.AliqIBSMun = Currency();
        p.AliqIBSUF = Currency::FromRaw(1000);
    }
    return log;
}

namespace {

// The NCM's eight digits as the product table keeps them: the dotted form
// (12 characters) does not fit TB_PRODUTO.NCM and the catalogue reads digits.
QString DigitosNCM(const QString& ncm) {
    // "1234.56.78" gives "12345678". Digits past the eighth are dropped and a text without digits
    // gives an empty one. The explicit range keeps digits of other scripts out, which
    // QChar::isDigit would let in.
    QString d;
    for (const QChar c : ncm)
        if (c >= u'0' && c <= u'9') d += c;
    return d.left(8);
}

// Returns the lowest ID when several products share the reference, and 0 both when none has it and
// when the read fails. CadastrarProdutoIntegrado passes this number on as the key of its write.
int IdentificadorPorReferencia(BancoDados::TConexao& conexao, const QString& referencia) {
    try {
        BancoDados::TTransacao tx = conexao.IniciarTransacao();
        BancoDados::TResultado r = tx.Consultar(
            QStringLiteral("select first 1 ID_PRODUTO from TB_PRODUTO where REFERENCIA = :R order by ID_PRODUTO"),
            {{QStringLiteral("R"), referencia}});
        return r.Proximo() ? r.Inteiro(0) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

} // namespace

// The single list of product values, used by the write in CadastrarProdutoIntegrado and by the
// length check in ValidarLimitesVendaIntegrada, so both see the same texts. Each name must equal
// the column and the placeholder of the statement; a new column needs an entry here and in both
// halves of the SQL. Call NormalizarTributacaoIntegrada first: origin 0 with CST "60" is written
// as "060". ATIVO and PRODUTO_COMPOSTO are not here because the statement holds them as constants.
std::vector<BancoDados::TParametroNomeado> ParametrosProdutoIntegrado(const TProduto& p, int existente) {
    return {
        {QStringLiteral("ID_PRODUTO"), existente},
        {QStringLiteral("DESCRICAO"), p.DESCRICAO},
        {QStringLiteral("DEPARTAMENTO"), QString::number(p.DEPARTAMENTO)},
        {QStringLiteral("UNIDADE"), p.UNIDADE},
        {QStringLiteral("VL_UNITARIO"), p.VL_UNITARIO},
        {QStringLiteral("QT_ESTOQUE"), p.QT_ESTOQUE},
        {QStringLiteral("ALIQUOTA_TIPO"), p.ALIQUOTA_TIPO},
        {QStringLiteral("ALIQUOTA_VALOR"), p.ALIQUOTA_VALOR},
        {QStringLiteral("TIPO_PRODUCAO"), p.TIPO_PRODUCAO},
        {QStringLiteral("TIPO_ARREDONDAMENTO"), p.TIPO_ARREDONDAMENTO},
        {QStringLiteral("BALANCA"), p.BALANCA},
        {QStringLiteral("PESADO"), p.PESADO},
        {QStringLiteral("UTILIZA_3DECIMAIS"), p.UTILIZA_3DECIMAIS},
        {QStringLiteral("CST"), QString::number(p.ORIGEM) + p.CST.trimmed()},
        {QStringLiteral("NCM"), DigitosNCM(p.NCM)},
        {QStringLiteral("LOCALIZACAO"), p.LOCALIZACAO},
        {QStringLiteral("REFERENCIA"), p.REFERENCIA},
        {QStringLiteral("DT_ALTERACAO"), QDateTime(Kestro::Relogio::Hoje(), QTime(0, 0))},
        {QStringLiteral("ALIQ_APROX_IMPOSTOS"), p.ALIQ_APROX_IMPOSTOS},
        {QStringLiteral("DESCRICAO_DEPARTAMENTO"), p.DESCRICAO_DEPARTAMENTO},
        {QStringLiteral("SECAO"), p.SECAO},
        {QStringLiteral("DESCRICAO_SECAO"), p.DESCRICAO_SECAO},
        {QStringLiteral("PIS_CST"), p.PIS_CST},
        {QStringLiteral("PIS_BC"), p.PIS_BC},
        {QStringLiteral("PIS_ALIQ"), p.PIS_ALIQ},
        {QStringLiteral("COFINS_CST"), p.COFINS_CST},
        {QStringLiteral("COFINS_BC"), p.COFINS_BC},
        {QStringLiteral("COFINS_ALIQ"), p.COFINS_ALIQ},
        {QStringLiteral("ORIGEM"), p.ORIGEM},
        {QStringLiteral("CFOP"), p.CFOP},
        {QStringLiteral("CSOSN"), p.CSOSN},
        {QStringLiteral("CEST"), p.CEST},
        {QStringLiteral("CCLASSTRIB"), p.CCLASSTRIB},
        {QStringLiteral("ALIQ_CBS"), p.AliqCBS},
        {QStringLiteral("ALIQ_IBSMUN"), p.AliqIBSMun},
        {QStringLiteral("ALIQ_IBSUF"), p.AliqIBSUF},
    };
}

// Updates the product that has this reference or inserts a new one, and returns its ID. The prefix
// of the error tells the halves apart: "CADASTRO:" means the write failed, "RETORNO:" means the
// product was committed but its ID could not be read back. `p` comes back with its taxation
// corrected.
int CadastrarProdutoIntegrado(BancoDados::TConexao& conexao, TProduto& p,
                              const std::function<void(const QString&)>& log) {
    const int existente = IdentificadorPorReferencia(conexao, p.REFERENCIA);
    for (const QString& linha : NormalizarTributacaoIntegrada(p))
        log(linha);
    try {
        BancoDados::TTransacao tx = conexao.IniciarTransacao();
        BancoDados::TComando comando = tx.Preparar(QStringLiteral(
            "update or insert into TB_PRODUTO (ID_PRODUTO, ATIVO, DESCRICAO, DEPARTAMENTO, UNIDADE, "
            "VL_UNITARIO, QT_ESTOQUE, ALIQUOTA_TIPO, ALIQUOTA_VALOR, TIPO_PRODUCAO, TIPO_ARREDONDAMENTO, "
            "BALANCA, PESADO, UTILIZA_3DECIMAIS, PRODUTO_COMPOSTO, CST, NCM, LOCALIZACAO, REFERENCIA, "
            "DT_ALTERACAO, ALIQ_APROX_IMPOSTOS, DESCRICAO_DEPARTAMENTO, SECAO, DESCRICAO_SECAO, PIS_CST, "
            "PIS_BC, PIS_ALIQ, COFINS_CST, COFINS_BC, COFINS_ALIQ, ORIGEM, CFOP, CSOSN, CEST, CCLASSTRIB, "
            "ALIQ_CBS, ALIQ_IBSMUN, ALIQ_IBSUF) values (:ID_PRODUTO, 'S', :DESCRICAO, :DEPARTAMENTO, "
            ":UNIDADE, :VL_UNITARIO, :QT_ESTOQUE, :ALIQUOTA_TIPO, :ALIQUOTA_VALOR, :TIPO_PRODUCAO, "
            ":TIPO_ARREDONDAMENTO, :BALANCA, :PESADO, :UTILIZA_3DECIMAIS, 'N', :CST, :NCM, :LOCALIZACAO, "
            ":REFERENCIA, :DT_ALTERACAO, :ALIQ_APROX_IMPOSTOS, :DESCRICAO_DEPARTAMENTO, :SECAO, "
            ":DESCRICAO_SECAO, :PIS_CST, :PIS_BC, :PIS_ALIQ, :COFINS_CST, :COFINS_BC, :COFINS_ALIQ, "
            ":ORIGEM, :CFOP, :CSOSN, :CEST, :CCLASSTRIB, :ALIQ_CBS, :ALIQ_IBSMUN, :ALIQ_IBSUF) "
            "matching (ID_PRODUTO)"));
        for (const auto& [nome, valor] : ParametrosProdutoIntegrado(p, existente))
            comando.Definir(nome, valor);
        comando.Executar();
        // Must come before the read below, which opens a transaction of its own and would not see
        // an uncommitted row.
        tx.Confirmar();
        PontoFalha("rest.produto_gravado");
    } catch (const std::exception& e) {
        throw EVenda(QStringLiteral("CADASTRO:") + MensagemExcecao(e));
    }
    // The ID is read back by reference because the write was given 0 for a new product. A result
    // of 0 here, no row found, is what PrepararVenda reports as a product that was not stored.
    try {
        BancoDados::TTransacao tx = conexao.IniciarTransacao();
        BancoDados::TResultado r = tx.Consultar(
            QStringLiteral("select first 1 ID_PRODUTO from TB_PRODUTO where REFERENCIA = :R order by ID_PRODUTO"),
            {{QStringLiteral("R"), p.REFERENCIA}});
        return r.Proximo() ? r.Inteiro(0) : 0;
    } catch (const std::exception& e) {
        throw EVenda(QStringLiteral("RETORNO:") + MensagemExcecao(e));
    }
}

// Used both to measure the consumer's texts and to open the sale, so what
// ValidarLimitesVendaIntegrada accepted is what is stored.
Vendas::TConsumidorVenda ConsumidorIntegrado(const TVenda& venda) {
    Vendas::TConsumidorVenda c;
    c.IDCliente = venda.Cliente.ID_CLIENTE;
    // The buyer's document as its model field reads it: digits only, never the blanks or line breaks it came with.
    c.Documento = SomenteDigitos(venda.Cliente.CPF_CNPJ);
    c.Nome = venda.Cliente.NOME;
    // Without a street the address stays empty, even if the request brought a number or other
    // parts of it.
    if (!venda.Cliente.ENDERECO.isEmpty()) c.Endereco = venda.Cliente.EnderecoCompleto();
    return c;
}

// Measures every text of the sale against the column widths read from the database before anything
// is written, so a text that is too long is refused with the name of its key and not by a failed
// insert after some products were stored. It must measure what is later written, which is why it
// goes through ParametrosProdutoIntegrado and ConsumidorIntegrado and not through the raw request.
void ValidarLimitesVendaIntegrada(BancoDados::TConexao& conexao, const TVenda& venda) {
    const QStringList produto{QStringLiteral("TB_PRODUTO"), QStringLiteral("TB_CUPOM_ITEM")};
    const QStringList ean{QStringLiteral("TB_PRODUTO_EAN"), QStringLiteral("TB_CUPOM_ITEM")};
    const QStringList cupom{QStringLiteral("TB_CUPOM")};
    const TLimitesColunas limites = TLimitesColunas::Ler(conexao, produto + ean + cupom);
    // The item's key of a product column, as the model fills it.
    const auto chave = [](const QString& coluna) {
        // This column is made of two keys of the request, so the message names both. Any other
        // column is looked up, ignoring case, among the item's fields to find its key, and the
        // lower-case column name serves when no field has it.
        if (coluna == u"CST") return QStringLiteral("\"origem\" com o \"cst\"");
        for (const TCampo<TVendaItem>& c : TVendaItem::Campos())
            if (c.ColunaTabela().compare(coluna, Qt::CaseInsensitive) == 0)
                return QStringLiteral("\"%1\"").arg(c.Chave());
        return QStringLiteral("\"%1\"").arg(coluna.toLower());
    };
    for (size_t n = 0; n < venda.Itens.size(); ++n) {
        const TVendaItem& item = venda.Itens[n];
        // The product as its registration writes it.
        TProduto p = item;
        (void)NormalizarTributacaoIntegrada(p);
        // The key is passed as 0 because only text values are measured here and the ID is a
        // number. Items are counted from 1 in the message, so index 0 is "item 1".
        for (const auto& [coluna, valor] : ParametrosProdutoIntegrado(p, 0))
            if (valor.Tipo() == BancoDados::TTipoValor::Texto)
                ExigirLimite(valor.ComoTexto(), limites.Limite(coluna, produto),
                             QStringLiteral("%1 do item %2").arg(chave(coluna)).arg(n + 1));
        // All the item's EANs are measured, although PrepararVenda takes only the first as the
        // code of the line.
        for (size_t e = 0; e < item.Eans.size(); ++e)
            ExigirLimite(item.Eans[e].EAN, limites.Limite(QStringLiteral("EAN"), ean),
                         QStringLiteral("\"ean\" %1 do item %2").arg(e + 1).arg(n + 1));
    }
    const Vendas::TConsumidorVenda c = ConsumidorIntegrado(venda);
    ExigirLimite(c.Nome, limites.Limite(QStringLiteral("NOME"), cupom), QStringLiteral("\"nome\" do cliente"));
    ExigirLimite(c.Documento, limites.Limite(QStringLiteral("CPF_CNPJ"), cupom),
                 QStringLiteral("\"cpf_cnpj\" do cliente"));
    ExigirLimite(c.Endereco, limites.Limite(QStringLiteral("ENDERECO"), cupom),
                 QStringLiteral("\"endereco\" do cliente, com o \"numero\","));
}

// ---- payments ----

namespace {

// Finds the one registered payment form an entry means. A positive ID decides alone and the
// description is then ignored; the description counts only when the ID is 0. "pix" finds "PIX",
// but "cartão" does not find "CARTÃO", because the case folding covers only a to z.
TFinalizadoraIntegracao ResolverFinalizadora(const QList<TFinalizadoraIntegracao>& catalogo,
                                             const TVendaPagamento& entrada, int cliente) {
    QList<TFinalizadoraIntegracao> achadas;
    for (const TFinalizadoraIntegracao& f : catalogo) {
        if (entrada.ID_FINALIZADORA > 0) {
            if (f.ID == entrada.ID_FINALIZADORA) achadas << f;
        } else if (entrada.ID_FINALIZADORA == 0 && !entrada.DESCRICAO.trimmed().isEmpty()) {
            // A to Z without regard to case; accented letters must match exactly.
            const QString a = f.Descricao.trimmed(), b = entrada.DESCRICAO.trimmed();
            bool igual = a.size() == b.size();
            for (qsizetype i = 0; igual && i < a.size(); ++i) {
                const QChar x = a[i], y = b[i];
                const auto maiuscula = [](QChar c) { return c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c; };
                igual = maiuscula(x) == maiuscula(y);
            }
            if (igual) achadas << f;
        }
    }
    // No match, several matches and an entry with neither ID nor description all end here. Two
    // forms with the same description can therefore be told apart only by ID.
    if (achadas.size() != 1) FalharVenda("Finalizadora inexistente ou ambigua; informe o cadastro correto");
    const TFinalizadoraIntegracao& f = achadas.first();
    if (f.ID <= 0 || f.LimiteTroco.IsNegative()) FalharVenda("Cadastro de finalizadora inconsistente");
    if (f.Cliente && cliente <= 0) FalharVenda("Finalizadora exige cliente cadastrado");
    return f;
}

// Translates the registered type into the means of payment of the sale. For type 3 the TEF flag is
// tested before the fiscal code: with TEF, code 3 gives mpSiTef, and without it mpCreditoManual.
// Type 8 can come from ConsultarFinalizadorasIntegracao, which sets it for fiscal code 17.
TMeioPagamentoVenda MeioPagamentoIntegrado(const TFinalizadoraIntegracao& f, int cliente) {
    switch (f.Tipo) {
    case 1:
        if (f.TEF) FalharVenda("Finalizadora dinheiro com TEF inconsistente");
        return TMeioPagamentoVenda::mpDinheiro;
    case 2: return TMeioPagamentoVenda::mpCheque;
    case 3:
        if (f.TEF) return TMeioPagamentoVenda::mpSiTef;
        if (f.CodigoFiscal == 3) return TMeioPagamentoVenda::mpCreditoManual;
        if (f.CodigoFiscal == 4) return TMeioPagamentoVenda::mpDebitoManual;
        FalharVenda("Configure o codigo fiscal de credito ou debito na finalizadora");
    case 5:
        if (cliente <= 0) FalharVenda("Crediario exige cliente cadastrado");
        return TMeioPagamentoVenda::mpCrediario;
    case 6: return TMeioPagamentoVenda::mpAlimentacao;
    case 7:
        if (f.TEF) FalharVenda("Pagamento POS indisponivel");
        return TMeioPagamentoVenda::mpPOS;
    case 8: return TMeioPagamentoVenda::mpPixManual;
    default: FalharVenda("Tipo de pagamento indisponivel no checkout nativo");
    }
}

// Takes a text or a number, so that an "nsu" sent as 1234 reads the same as "1234". Only an absent
// or null key raises the error; an empty text is returned as it is.
QString TextoObrigatorio(const QJsonObject& o, const char* chave) {
    const QJsonValue v = o.value(QLatin1String(chave));
    if (v.isUndefined() || v.isNull())
        throw EJsonModelo(QStringLiteral("Campo \"%1\" obrigatorio no cartao").arg(QLatin1String(chave)));
    return v.isString() ? v.toString() : QString::number(v.toInteger());
}

// Builds the data of a card transaction already made outside the checkout. The type comes from
// "tipo_fiscal", or from the payment form when that key is absent or null. A form with code 3 or 4
// must agree with it: code 3 with "tipo_fiscal" 4 is refused. A form with another code needs the
// key, and 4 then gives "D".
Pagamentos::TDadosPagamentoPOS LerCartaoIntegrado(const TPagamentoIntegrado& planejado, const QJsonObject& elemento) {
    const QJsonValue valor = elemento.value(QStringLiteral("cartao"));
    if (!valor.isObject()) FalharVenda("Informe cartao com os dados da transacao externa");
    const QJsonObject cartao = valor.toObject();
    const int codigo = planejado.Forma.CodigoFiscal;
    const QJsonValue tipoFiscal = cartao.value(QStringLiteral("tipo_fiscal"));
    const int tipo = tipoFiscal.isUndefined() || tipoFiscal.isNull() ? codigo : tipoFiscal.toInt();
    if ((codigo == 3 || codigo == 4) && tipo != codigo) FalharVenda("Tipo do cartao diverge da finalizadora");
    Pagamentos::TDadosPagamentoPOS d;
    if (tipo == 3)
        d.Tipo = QStringLiteral("C");
    else if (tipo == 4)
        d.Tipo = QStringLiteral("D");
    else
        FalharVenda("Informe tipo_fiscal 3 para credito ou 4 para debito");
    // The amount is the planned one, not something read from the card object, so it equals what
    // PlanejarPagamentosIntegrados counted against the total.
    d.Valor = planejado.Valor;
    d.DataHora = QDateTime::fromString(TextoObrigatorio(cartao, "data_hora"), Qt::ISODate);
    d.NSU = TextoObrigatorio(cartao, "nsu");
    d.Autorizacao = TextoObrigatorio(cartao, "autorizacao");
    d.IDBandeira = TextoObrigatorio(cartao, "id_bandeira").toInt();
    d.Bandeira = TextoObrigatorio(cartao, "bandeira");
    d.IDAdquirente = TextoObrigatorio(cartao, "id_adquirente").toInt();
    d.Adquirente = TextoObrigatorio(cartao, "adquirente");
    d.CNPJAdquirente = TextoObrigatorio(cartao, "cnpj_adquirente");
    d.BandeiraFiscal = Pagamentos::BandeiraFiscalPOS(d.Bandeira);
    const QJsonValue integrado = cartao.value(QStringLiteral("integrado"));
    // Without a boolean in the request, only a SiTef payment counts as integrated.
    d.Integrado = integrado.isBool() ? integrado.toBool() : planejado.Meio == TMeioPagamentoVenda::mpSiTef;
    return d;
}

// Each instalment must have a numeric "valor" and a text "vencimento", and one that lacks either
// refuses the whole payment. Only the first ten characters of the due date are read, so a full ISO
// date and time gives its date part.
QList<Vendas::TParcelaCrediario> LerParcelasCrediario(const QJsonObject& elemento) {
    const QJsonValue valor = elemento.value(QStringLiteral("parcelas"));
    if (!valor.isArray()) FalharVenda("Informe as parcelas do crediario");
    QList<Vendas::TParcelaCrediario> parcelas;
    for (const QJsonValue& p : valor.toArray()) {
        const QJsonObject o = p.toObject();
        if (!o.value(QStringLiteral("valor")).isDouble() || !o.value(QStringLiteral("vencimento")).isString())
            FalharVenda("Informe as parcelas do crediario");
        // The number goes through a text with four decimals, so 33.33 is read from "33.3300" and
        // not from its inexact binary form.
        const auto v = Currency::FromString(QString::number(o.value(QStringLiteral("valor")).toDouble(), 'f', 4));
        parcelas << Vendas::TParcelaCrediario{
            QDate::fromString(o.value(QStringLiteral("vencimento")).toString().left(10), Qt::ISODate),
            v.value_or(Currency())};
    }
    return parcelas;
}

} // namespace

// Pairs each entry with its payment form and checks that together they pay the total. With a total
// of 100, a card of 60 leaves 40; cash of 50 then gives 10 of change and a balance of -10. The
// same amounts with the cash of 60 first are refused, since the card would have to give the
// change. The plan keeps the order and the size of the entries, and RegistrarPagamentos relies on
// that to match it with the JSON by index.
QList<TPagamentoIntegrado> PlanejarPagamentosIntegrados(const QList<TFinalizadoraIntegracao>& catalogo,
                                                        const std::vector<TVendaPagamento>& entradas, int cliente,
                                                        Currency total) {
    Vendas::ValidarValorMonetario(total);
    if (total.Raw() <= 0 || entradas.empty()) FalharVenda("Venda e pagamentos devem ter valor positivo");
    Currency saldo = total;
    QList<TPagamentoIntegrado> plano;
    for (const TVendaPagamento& e : entradas) {
        Vendas::ValidarValorMonetario(e.ValorPago);
        // The balance must still be positive, so once the total is paid, exactly or with change,
        // any further entry is refused.
        if (e.ID_FINALIZADORA < 0 || e.ValorPago.Raw() <= 0 || saldo.Raw() <= 0)
            FalharVenda("Pagamento excedente, sem saldo ou com valor invalido");
        TPagamentoIntegrado p;
        p.Forma = ResolverFinalizadora(catalogo, e, cliente);
        p.Meio = MeioPagamentoIntegrado(p.Forma, cliente);
        p.Valor = e.ValorPago;
        // Negative while the payment covers only part of the balance and zero when it is exact;
        // the rules on change apply only above zero.
        const Currency troco = Currency::FromRaw(e.ValorPago.Raw() - saldo.Raw());
        if (troco.Raw() > 0 && (p.Meio != TMeioPagamentoVenda::mpDinheiro || !p.Forma.PermitirTroco ||
                                troco.Raw() > p.Forma.LimiteTroco.Raw()))
            FalharVenda("Troco nao permitido ou acima do limite da finalizadora");
        plano << p;
        saldo = Currency::FromRaw(saldo.Raw() - e.ValorPago.Raw());
    }
    if (saldo.Raw() > 0) FalharVenda("Pagamentos informados nao cobrem o total da venda");
    return plano;
}

// Builds one payment from the plan and from the JSON element it came from. SiTef and POS need the
// "cartao" object. A manual credit or debit card uses it when it was sent and is otherwise
// recorded like the other manual means, without transaction data. Only crediario reads
// instalments.
TPagamentoVenda MontarPagamentoIntegrado(const QString& venda, const QString& pagamento, const QString& uf,
                                         const QJsonObject& elemento, const TPagamentoIntegrado& planejado) {
    const bool manualCartao =
        planejado.Meio == TMeioPagamentoVenda::mpCreditoManual || planejado.Meio == TMeioPagamentoVenda::mpDebitoManual;
    Pagamentos::TPedidoPagamento pedido;
    if (planejado.Meio == TMeioPagamentoVenda::mpSiTef || planejado.Meio == TMeioPagamentoVenda::mpPOS ||
        (manualCartao && elemento.value(QStringLiteral("cartao")).isObject())) {
        pedido = LerCartaoIntegrado(planejado, elemento).CriarPedido(venda, pagamento, pagamento, planejado.Forma.ID);
        // The planned means is set again after the request is created from the card data, so the
        // payment keeps what the registered form decided.
        pedido.Pagamento.Meio = planejado.Meio;
    } else {
        const QList<Vendas::TParcelaCrediario> parcelas = planejado.Meio == TMeioPagamentoVenda::mpCrediario
                                                              ? LerParcelasCrediario(elemento)
                                                              : QList<Vendas::TParcelaCrediario>{};
        pedido = Pagamentos::CriarPedidoPagamentoManual(venda, pagamento, pagamento, parcelas, planejado.Valor,
                                                        planejado.Meio, planejado.Forma.ID);
    }
    Vendas::TIdentidadeIntermediadorPagamento& i = pedido.Pagamento.Intermediador;
    i.Codigo = elemento.value(QStringLiteral("intermediador_codigo")).toString();
    i.Nome = elemento.value(QStringLiteral("intermediador_nome")).toString();
    i.CNPJ = elemento.value(QStringLiteral("intermediador_cnpj")).toString();
    i.IdentificacaoEstabelecimento = elemento.value(QStringLiteral("intermediador_estabelecimento")).toString();
    // The revision marks that an intermediary was informed, and one filled field is enough. The
    // validation below runs in both cases, so an absent intermediary is checked too.
    if (!i.Codigo.isEmpty() || !i.Nome.isEmpty() || !i.CNPJ.isEmpty() || !i.IdentificacaoEstabelecimento.isEmpty())
        i.Revisao = 1;
    Pagamentos::ValidarIntermediadorPagamento(uf, planejado.Meio, i);
    return pedido.Pagamento;
}

// Reads the payment forms that ResolverFinalizadora searches. A flag is true only for exactly "S";
// any other content is false.
QList<TFinalizadoraIntegracao> ConsultarFinalizadorasIntegracao(BancoDados::TConexao& conexao) {
    BancoDados::TTransacao tx = conexao.IniciarTransacao();
    BancoDados::TResultado r = tx.Consultar(QStringLiteral("select * from PR_FINALIZADORA_CONS(:TEF)"),
                                            {{QStringLiteral("TEF"), QStringLiteral("S")}});
    QList<TFinalizadoraIntegracao> lista;
    while (r.Proximo()) {
        TFinalizadoraIntegracao f;
        f.ID = r.Inteiro(QStringLiteral("ID_FINALIZADORA"));
        f.Tipo = r.Inteiro(QStringLiteral("TIPO"));
        f.Descricao = r.Texto(QStringLiteral("DESCRICAO"));
        f.TEF = r.Texto(QStringLiteral("SOLICITAR_TEF")) == u"S";
        f.Supervisor = r.Texto(QStringLiteral("SOLICITAR_SUPERVISOR")) == u"S";
        f.Cliente = r.Texto(QStringLiteral("SOLICITAR_CLIENTE")) == u"S";
        f.PermitirTroco = r.Texto(QStringLiteral("PERMITIR_TROCO")) == u"S";
        f.LimiteTroco = r.Moeda(QStringLiteral("VL_MAXIMO_TROCO"));
        f.CodigoFiscal = r.Inteiro(QStringLiteral("ID_PGTO_NFCE"));
        // The fiscal code overrides the stored type here, so that MeioPagamentoIntegrado treats
        // such a form as a manual Pix whatever type it was registered with.
        if (f.CodigoFiscal == 17) f.Tipo = 8;
        lista << f;
    }
    return lista;
}

// Reads how far an order got on this terminal, from its coupon through the sale to the fiscal
// document and its printing. It returns nothing when the order has no coupon here or the sale does
// not carry the integration link. The callers judge the result with PedidoPersistidoEntregavel and
// PedidoPersistidoSemEnvio.
std::optional<TEstadoPedidoIntegradoPersistido> LerEstadoPedidoPersistido(BancoDados::TConexao& conexao, int terminal,
                                                                          const QString& idvenda) {
    // Longer than the column: never stored (its refusal comes after the start checks).
    if (idvenda.isEmpty() || idvenda.size() > 50) return std::nullopt;
    BancoDados::TTransacao tx = conexao.IniciarTransacao();
    // The results are read by position below, so a column added in the middle shifts every index
    // after it. Of the documents of a sale, only one that no other names as its original is taken.
    // The tenth column counts queries that found nothing (status 217) and have no other attempt
    // started at or after them: a query after a send counts, but a new send after that query
    // cancels the proof.
    BancoDados::TResultado r = tx.Consultar(
        QStringLiteral(
            "select first 1 V.ID, D.ID, V.ESTADO, D.ESTADO, I.ESTADO, "
            "  (select count(*) from TB_PDV_FISCAL_TENTATIVA T where T.ID_DOCUMENTO = D.ID and T.ACAO = 'ENVIAR' "
            "     and T.RESULTADO = 'AUTORIZADO'), "
            "  (select count(*) from TB_PDV_CANCEL_NFCE X where X.ID_DOCUMENTO = D.ID), "
            "  (select count(*) from TB_PDV_FISCAL_TENTATIVA T where T.ID_DOCUMENTO = D.ID and T.ACAO = 'ENVIAR'), "
            "  (select count(*) from TB_PDV_FISCAL_TENTATIVA T where T.ID_DOCUMENTO = D.ID and T.ACAO = 'CONSULTAR' "
            "     and T.RESULTADO = 'AUTORIZADO'), "
            "  (select count(*) from TB_PDV_FISCAL_TENTATIVA T where T.ID_DOCUMENTO = D.ID and T.ACAO = 'CONSULTAR' "
            "     and T.RESULTADO = 'NAO_LOCALIZADO' and T.CSTAT = 217 and T.CONCLUIDA_EM is not null and not exists "
            "     (select 1 from TB_PDV_FISCAL_TENTATIVA L where L.ID_DOCUMENTO = D.ID and L.ID <> T.ID and "
            "      L.INICIADA_EM >= T.INICIADA_EM)), "
            "  D.TP_EMISSAO, D.ID_ORIGINAL "
            "from TB_CUPOM C "
            "join TB_PDV_VENDA V on V.LEGADO_ECF = C.ECF and V.LEGADO_EMISSAO = C.DT_EMISSAO "
            "  and V.DADOS_HISTORICOS containing '\"integracao\":' "
            "left join TB_PDV_FISCAL_PENDENCIA P on P.ID_VENDA = V.ID "
            "left join TB_PDV_FISCAL_DOCUMENTO D on D.ID_PENDENCIA = P.ID "
            "  and not exists (select 1 from TB_PDV_FISCAL_DOCUMENTO O where O.ID_ORIGINAL = D.ID) "
            "left join TB_PDV_FISCAL_IMPRESSAO I on I.ID_DOCUMENTO = D.ID "
            "where C.ECF = :T and C.CEGID_TICKET = :P "
            // The order's coupon first: left to itself the engine walks the
            // terminal's sales, testing each snapshot, before the ticket.
            "plan join (join (join (join (C index (IX_CUPOM_CEGID_TICKET), V index (IX_PDV_VENDA_LEGADO)), "
            "P index (UQ_PDV_FISCAL_PENDENCIA_VENDA)), D index (FK_PDV_FISCAL_DOCUMENTO_PEND)), "
            "I index (PK_PDV_FISCAL_IMPRESSAO))"),
        {{QStringLiteral("T"), terminal}, {QStringLiteral("P"), idvenda}});
    if (!r.Proximo()) return std::nullopt;
    TEstadoPedidoIntegradoPersistido e;
    e.Venda = r.Texto(0);
    e.Documento = r.Texto(1);
    e.EstadoVenda = r.Texto(2).trimmed();
    e.EstadoFiscal = r.Texto(3).trimmed();
    e.EstadoImpressao = r.Texto(4).trimmed();
    e.EnvioIniciado = r.Inteiro(7) > 0;
    e.AusenciaConfirmada = r.Inteiro(9) > 0;
    // Its own send authorised: the send's answer, or (the answer lost) a query
    // of the sent document whose protocol carries the stored XML's digest.
    const bool normal = r.Nulo(10) || r.Inteiro(10) == Fiscal::TipoEmissaoNormal;
    e.EnvioConfirmado = r.Inteiro(5) > 0 || (normal && r.Texto(11).trimmed().isEmpty() && e.EnvioIniciado &&
                                             e.EstadoFiscal == u"AUTORIZADO" && r.Inteiro(8) > 0);
    // Both need a document without a cancellation record. The two are kept apart because a pending
    // printing is done when the order is repeated, while an uncertain one is answered as delivered
    // without printing again.
    e.ImpressaoRetomavel = e.EstadoImpressao == u"PENDENTE" && r.Inteiro(6) == 0;
    e.ImpressaoInterrompida = e.EstadoImpressao == u"INCERTA" && r.Inteiro(6) == 0;
    return e;
}

// Tells whether a repeated order can be answered with the stored sale. An authorised state alone
// is not enough: the order's own send must be confirmed, and the printing must be confirmed,
// pending or uncertain.
bool PedidoPersistidoEntregavel(const TEstadoPedidoIntegradoPersistido& e) {
    return e.EstadoVenda == u"CONCLUIDA" && e.EstadoFiscal == u"AUTORIZADO" && e.EnvioConfirmado &&
           (e.EstadoImpressao == u"CONFIRMADA" || e.ImpressaoRetomavel || e.ImpressaoInterrompida);
}

// Tells whether a concluded sale may be ended because its note never reached the authority.
// Without a document that holds at once. A reserved or prepared document qualifies while no send
// has started, and an unknown one only with the proof of absence. Every other state, an authorised
// one included, gives false.
bool PedidoPersistidoSemEnvio(const TEstadoPedidoIntegradoPersistido& e) {
    if (e.EstadoVenda != u"CONCLUIDA") return false;
    if (e.Documento.isEmpty()) return true;
    if (e.EstadoFiscal == u"RESERVADO" || e.EstadoFiscal == u"PREPARADO") return !e.EnvioIniciado;
    return e.EstadoFiscal == u"DESCONHECIDO" && e.AusenciaConfirmada;
}

// Searches the coupons of all terminals, while RecuperarPedidoREST looks only at this one. It
// therefore stops an order sold at another terminal, or one whose coupon has no linked integration
// sale. An invalid order number raises an error and is not reported as unused.
bool PedidoJaEmitido(BancoDados::TConexao& conexao, const QString& idvenda) {
    ValidarPedidoExterno(idvenda);
    BancoDados::TTransacao tx = conexao.IniciarTransacao();
    BancoDados::TResultado r = tx.Consultar(QStringLiteral("select first 1 1 from TB_CUPOM where CEGID_TICKET = :P"),
                                            {{QStringLiteral("P"), idvenda}});
    return r.Proximo();
}

// Runs the closing in a fixed order: conclude, process the NFC-e, deliver, and undo when a step
// fails. It touches the sale only through the functions of `fluxo`. An error of Concluir goes up
// to the caller; failures of the later steps are turned into an outcome, a state and a message.
TResultadoFechamentoIntegrado ExecutarFechamentoIntegrado(const QString& venda,
                                                          const TFluxoFechamentoIntegrado& fluxo) {
    using enum TDesfechoFechamentoIntegrado;
    using namespace Fiscal;
    if (venda.isEmpty()) throw EArgumentException(QStringLiteral("Venda e fluxo obrigatorios"));
    // The result starts as a failure, so a path that changes nothing, such as a busy queue,
    // answers as failed and pending and never as delivered.
    TResultadoFechamentoIntegrado r{
        fiFalha, venda, {}, QStringLiteral("PENDENTE"), QStringLiteral("Resultado fiscal indisponivel")};
    // Ends a sale whose note was not sent. If that works the answer is a conflict with the sale
    // cancelled. If it fails, the outcome and state set before the call stay, and the second error
    // is added to the message.
    const auto encerrarAntesEnvio = [&](const QString& texto) {
        r.Mensagem = texto;
        try {
            fluxo.ReabrirAntesEnvio(texto);
            r.Desfecho = fiConflito;
            r.Estado = QStringLiteral("CANCELADA");
        } catch (const std::exception& e) {
            r.Mensagem += QStringLiteral("; ") + MensagemExcecao(e);
        }
    };
    // Undoes an authorised note that could not be delivered. The outcome stays a failure even when
    // the cancellation succeeds, because the customer got no note; only the state then says
    // CANCELADA. An empty text from CancelarAutorizada means it was cancelled, and any other text
    // says what is still pending.
    const auto cancelarAutorizada = [&](const QString& texto) {
        r.Desfecho = fiFalha;
        r.Estado = QStringLiteral("CANCELAMENTO_PENDENTE");
        r.Mensagem = texto;
        try {
            const QString pendente = fluxo.CancelarAutorizada(r.Documento);
            if (!pendente.isEmpty()) {
                r.Mensagem = texto + QStringLiteral(". ") + pendente;
            } else {
                r.Estado = QStringLiteral("CANCELADA");
                r.Mensagem = texto + QStringLiteral(". NFC-e cancelada.");
            }
        } catch (const std::exception& e) {
            r.Mensagem = texto + QStringLiteral(". Cancelamento nao confirmado: ") + MensagemExcecao(e);
        }
    };
    // Outside any try on purpose of the flow: when the sale cannot be concluded there is nothing
    // fiscal to undo yet, so the error simply leaves.
    fluxo.Concluir();
    TResultadoProcessamentoNFCe p;
    try {
        p = fluxo.Processar();
    } catch (const std::exception& e) {
        encerrarAntesEnvio(MensagemExcecao(e));
        return r;
    }
    r.Documento = p.IDDocumento;
    if (!p.Mensagem.isEmpty()) r.Mensagem = p.Mensagem;
    // Without a document ID there is nothing to deliver or to cancel by, so the sale is left as it
    // stands and reported for intervention, with the outcome still a failure.
    if ((p.Situacao == pnAutorizada || p.Situacao == pnContingenciaPreparada) && p.IDDocumento.isEmpty()) {
        r.Estado = QStringLiteral("INTERVENCAO");
        r.Mensagem = QStringLiteral("Resultado fiscal sem documento persistido identificado");
        return r;
    }
    switch (p.Situacao) {
    case pnAutorizada:
        // Found by the query of its own send (the answer lost) counts too: the
        // gateway takes a query's protocol only for the stored XML's digest.
        try {
            fluxo.Entregar(r.Documento);
            r.Estado = QStringLiteral("AUTORIZADA");
            r.Desfecho = fiEntregue;
        } catch (const std::exception& e) {
            cancelarAutorizada(QStringLiteral("Falha ao entregar a NFC-e autorizada: ") + MensagemExcecao(e));
        }
        break;
    case pnContingenciaPreparada:
        r.Estado = QStringLiteral("INTERVENCAO");
        r.Mensagem = QStringLiteral("Contingencia indisponivel para vendas REST.");
        break;
    // The note may have been authorised although no answer came, so the sale is neither ended nor
    // cancelled here. A later repeat or cancellation settles it from the stored attempts.
    case pnAguardandoConsulta:
        r.Estado = QStringLiteral("AGUARDANDO_CONSULTA");
        r.Mensagem += QStringLiteral(" Consulte a venda antes de repetir o pedido.");
        break;
    case pnIntervencao:
        // State and outcome are set before the attempt to end the sale, since they are what
        // remains if that attempt fails. When it succeeds, the answer becomes 409 and not 422.
        r.Estado = QStringLiteral("INTERVENCAO");
        r.Desfecho = fiIntervencao;
        encerrarAntesEnvio(r.Mensagem);
        break;
    case pnOcupada: break;
    }
    return r;
}

// ---- the service ----

namespace {

// The sale's totals into the model: subtotal = total + discount - surcharge.
void CopiarTotais(const TDadosVenda& dados, TVenda& venda) {
    // The amounts are computed from the stored sale and not taken from the request. A total of 95
    // with a discount of 10 and a surcharge of 5 gives a subtotal of 100.
    const Vendas::TVenda agregado(dados);
    venda.ValorTotal = agregado.Total();
    venda.ValorPago = agregado.Pago();
    venda.ValorTroco = agregado.Troco();
    venda.ValorDesconto = dados.DescontoGlobal;
    venda.ValorAcrescimo = dados.AcrescimoGlobal;
    venda.ValorSubtotal =
        Currency::FromRaw(venda.ValorTotal.Raw() + venda.ValorDesconto.Raw() - venda.ValorAcrescimo.Raw());
}

// The answer tells what the sale keeps: its consumer as stored (the address
// with its number joined), and nothing of the request that no column holds
// (the other customer keys, the shop, terminal, till and operator of the
// integrating system).
void CopiarArmazenado(const TDadosVenda& dados, TVenda& venda) {
    // Starts from an empty customer and does not edit the one received, so a key that is not
    // copied below is answered blank and not with the request's value.
    TCliente cliente;
    cliente.ID_CLIENTE = dados.Consumidor.IDCliente;
    cliente.NOME = dados.Consumidor.Nome;
    cliente.CPF_CNPJ = dados.Consumidor.Documento;
    cliente.TELEFONE = dados.Consumidor.Telefone;
    cliente.ENDERECO = dados.Consumidor.Endereco;
    cliente.COMPLEMENTO = dados.Consumidor.Complemento;
    cliente.BAIRRO = dados.Consumidor.Bairro;
    cliente.CIDADE = dados.Consumidor.Cidade;
    cliente.UF = dados.Consumidor.UF;
    cliente.CEP = dados.Consumidor.CEP;
    venda.Cliente = cliente;
    venda.LojaID.clear();
    venda.PosID.clear();
    venda.CaixaID.clear();
    venda.Operador.clear();
}

} // namespace

// Every request that registers or cancels creates a service, so each of them asks for the
// operator's commands to be blocked. The function is optional.
TVendaService::TVendaService(TDependenciasVendaServiceHTTP dependencias, TPassagemThreadPrincipal& passagem)
    : F(std::move(dependencias)), FPassagem(passagem) {
    if (F.BloquearComandosPDV) F.BloquearComandosPDV();
}

// The earlier attempt is ended first, so that the registration then reads the rows as that step
// left them. It stays outside the hand-off below because it makes hand-offs of its own and also
// calls the fiscal service. Fechar follows outside for the same reason.
void TVendaService::RegistrarVenda(TVenda& venda, const QJsonArray& pagamentos) {
    EncerrarPedidoSemEnvio(venda.IDVenda);
    FPassagem.Executar([&] { RegistrarNaThreadPrincipal(venda, pagamentos); });
    // An outcome at this point means RecuperarPedidoREST recognised the order and already has the
    // answer. Closing it again would process a sale this request did not open.
    if (FFechamento.Desfecho != TDesfechoFechamentoIntegrado::fiNaoIniciado) return;
    Fechar(venda);
    if (FFechamento.Desfecho == TDesfechoFechamentoIntegrado::fiEntregue)
        LogErro(QStringLiteral("Venda REST autorizada: ") + venda.IDVenda);
}

// Runs as one hand-off, from the first check to the concluded sale. The recovery comes before the
// start checks, so a repeated order is still answered when the day is closed or another sale is
// open. Everything that can refuse the order comes before PrepararVenda, which is the first step
// that writes.
void TVendaService::RegistrarNaThreadPrincipal(TVenda& venda, const QJsonArray& pagamentos) {
    if (!venda.CNPJEmpresa.trimmed().isEmpty()) {
        const QString empresa = F.ConsultarCNPJEmpresa();
        LogErro(QStringLiteral("CNPJ Venda:") + venda.CNPJEmpresa);
        LogErro(QStringLiteral("CNPJ Empresa cadastraada:") + empresa);
        ValidarCNPJVendaIntegrada(venda.CNPJEmpresa, empresa);
    }
    if (RecuperarPedidoREST(venda)) return;
    VerificarAntesVenda();
    {
        BancoDados::TConexao conexao = F.CriarConexao();
        if (PedidoJaEmitido(conexao, venda.IDVenda))
            throw EVenda(QStringLiteral("Pedido N.: \"%1\" já emitido anteriormente.").arg(venda.IDVenda));
    }
    if (venda.Itens.empty()) FalharVenda("Nenhum item informado para a venda.");
    if (venda.Pagamentos.empty()) FalharVenda("Nenhuma forma de pagamento informada para a venda.");
    {
        BancoDados::TConexao conexao = F.CriarConexao();
        ValidarLimitesVendaIntegrada(conexao, venda);
    }
    {
        // A burst that left no second near now is refused before anything is written (the products included).
        BancoDados::TConexao conexao = F.CriarConexao();
        BancoDados::TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
        // Coupon and sale are matched by terminal and time of issue, so each sale needs a second
        // of its own. The clock is read once, so that the search and the acceptance compare with
        // the same instant.
        const QDateTime agora = Kestro::Relogio::Agora();
        if (!Vendas::SegundoAceitoVendaIntegrada(agora,
                                                 Vendas::ProximoSegundoLivreCupom(tx, F.ConsultarTerminal(), agora)))
            throw Vendas::ESegundoCupomIndisponivel(QString::fromUtf8(Vendas::SegundoCupomIndisponivel));
    }
    // Cleared so that the handler below can tell a failure before the sale was opened, with
    // nothing to end, from one after it.
    FIDVendaComercial.clear();
    try {
        PrepararVenda(venda);
        venda.Cancelado = false;
        RegistrarPagamentos(venda, pagamentos);
        F.ConcluirVenda(FIDVendaComercial, FIDVendaComercial + QStringLiteral(":INTEGRACAO_CONCLUIR"));
        PontoFalha("rest.venda_concluida");
    } catch (const std::exception& e) {
        LogErro(QStringLiteral("Venda integrada ") + FIDVendaComercial + QStringLiteral(": ") + MensagemExcecao(e));
        if (!FIDVendaComercial.isEmpty()) {
            try {
                // The state is read again because the failure can come from any step after the
                // opening. Only a sale still in editing or in payment is ended. An error while
                // doing so is just logged, so the caller receives the first error and not this
                // one.
                const TEstadoVenda estado = F.Recuperar(FIDVendaComercial).Estado;
                if (estado == TEstadoVenda::evEmEdicao || estado == TEstadoVenda::evEmPagamento)
                    EncerrarAntesEnvio(FIDVendaComercial, QStringLiteral("Cancelamento solicitado pelo integrador"),
                                       NovoGUID());
            } catch (const std::exception& f) {
                LogErro(QStringLiteral("Venda integrada ") + FIDVendaComercial + QStringLiteral(": ") +
                        MensagemExcecao(f));
            }
        }
        throw;
    }
}

// Ends a concluded order whose note is known not to have reached the authority, so that a repeat
// does not find it stuck. A deliverable order is left for RecuperarPedidoREST. No error leaves
// from the ending itself: it is logged and the stored rows decide the answer.
void TVendaService::EncerrarPedidoSemEnvio(const QString& idvenda) {
    std::optional<TEstadoPedidoIntegradoPersistido> estado;
    FPassagem.Executar([&] {
        BancoDados::TConexao conexao = F.CriarConexao();
        estado = LerEstadoPedidoPersistido(conexao, F.ConsultarTerminal(), idvenda);
    });
    if (!estado || estado->EstadoVenda != u"CONCLUIDA" || PedidoPersistidoEntregavel(*estado)) return;
    // One sent without an answer waits for the fiscal queue's query: the repeat sends nothing.
    if (!PedidoPersistidoSemEnvio(*estado)) return;
    try {
        TVendaFiscalIntegrada(F, FPassagem).EncerrarSemEnvio(estado->Venda);
        LogErro(QStringLiteral("Pedido ") + idvenda +
                QStringLiteral(" interrompido sem NFC-e na SEFAZ: encerrado antes do envio na repeticao"));
    } catch (const std::exception& e) {
        // The repeat answers what the rows then say (a query that did not reach the authority, the queue busy).
        LogErro(QStringLiteral("Pedido ") + idvenda + QStringLiteral(" nao encerrado na repeticao: ") +
                MensagemExcecao(e));
    }
}

// Returns false for an order this terminal does not know, and the registration then goes on.
// Otherwise it fills FFechamento and returns true, and nothing new is sold. A cancelled or
// undecided order is a conflict; a deliverable one is answered as authorised.
bool TVendaService::RecuperarPedidoREST(TVenda& venda) {
    std::optional<TEstadoPedidoIntegradoPersistido> estado;
    {
        BancoDados::TConexao conexao = F.CriarConexao();
        estado = LerEstadoPedidoPersistido(conexao, F.ConsultarTerminal(), venda.IDVenda);
    }
    if (!estado) return false;
    using enum TDesfechoFechamentoIntegrado;
    FFechamento.Venda = estado->Venda;
    FFechamento.Documento = estado->Documento;
    if (estado->EstadoVenda == u"CANCELADA") {
        FFechamento.Desfecho = fiConflito;
        FFechamento.Estado = QStringLiteral("CANCELADA");
        FFechamento.Mensagem = QStringLiteral("Pedido ja cancelado");
    } else if (PedidoPersistidoEntregavel(*estado)) {
        // The answer is the stored sale, whatever this request carried.
        std::vector<TVenda> armazenadas = F.ConsultarPedido(venda.IDVenda);
        // The order number must lead to exactly one stored sale, otherwise the answer could
        // describe another one.
        if (armazenadas.size() != 1) throw EInvalidOpException(QStringLiteral("Identificacao de integracao ambigua"));
        TVenda armazenada = std::move(armazenadas.front());
        F.PreencherDocumento(estado->Venda, estado->Documento, armazenada);
        if (estado->EstadoImpressao == u"PENDENTE") {
            try {
                // Done before `venda` is replaced: when printing fails, the answer is a failure
                // with its own state, although the note stays authorised.
                F.ImprimirNFCe(estado->Venda);
            } catch (const std::exception& e) {
                FFechamento.Desfecho = fiFalha;
                FFechamento.Estado = QStringLiteral("FALHA_IMPRESSAO");
                FFechamento.Mensagem = MensagemExcecao(e);
                return true;
            }
        }
        venda = std::move(armazenada);
        FFechamento.Desfecho = fiEntregue;
        FFechamento.Estado = QStringLiteral("AUTORIZADA");
    } else {
        // Any other order may still be with the authority, so the repeat sends nothing and tells
        // the integrator to query it or end it.
        FFechamento.Desfecho = fiConflito;
        FFechamento.Estado = QStringLiteral("AGUARDANDO_CONSULTA");
        FFechamento.Mensagem = QStringLiteral("Pedido registrado. Consulte ou encerre pela API");
    }
    return true;
}

// The terminal comes from the day that was read, so the day, the open sales and the check all
// refer to the same one.
void TVendaService::VerificarAntesVenda() {
    const Caixa::TEstadoDia dia = F.ConsultarDia();
    const QList<TDadosVenda> abertas = F.ListarAbertas(dia.Terminal);
    ValidarInicioVendaIntegrada(dia.Terminal, F.ConsultarOperador(), dia, abertas);
}

// Registers the products, builds the lines and opens the sale, leaving its ID in FIDVendaComercial
// for the payments and the closing. The items receive their product IDs on the way.
void TVendaService::PrepararVenda(TVenda& venda) {
    const auto log = [](const QString& linha) { LogErro(linha); };
    // Products first: a failure in the items leaves no sale.
    QList<Vendas::TItemVenda> itens;
    {
        BancoDados::TConexao conexao = F.CriarConexao();
        int numero = 0;
        for (TVendaItem& item : venda.Itens) {
            ++numero;
            // Each product is committed on its own. Products stored before a later item fails stay
            // in the catalogue, and a repeat finds them by reference and updates them.
            const int produto = CadastrarProdutoIntegrado(conexao, item, log);
            F.AtualizarIntegridadeProduto();
            if (produto <= 0) throw EInvalidOpException(QStringLiteral("Produto da integracao nao foi gravado"));
            item.ID_PRODUTO = produto;
            Vendas::TItemVenda i;
            i.ID = QStringLiteral("INTEGRACAO:") + QString::number(numero);
            i.IDProduto = produto;
            const QString ean = item.Eans.empty() ? QString() : item.Eans.front().EAN;
            // The line carries the first EAN as its code, or the product's ID as text when the
            // item has none or the first is empty.
            i.Codigo = ean.isEmpty() ? QString::number(produto) : ean;
            i.AliquotaTipo = AliquotaTipoIntegrada(item.ALIQUOTA_TIPO);
            i.Descricao = item.DESCRICAO;
            i.Unidade = item.UNIDADE;
            i.Quantidade = item.VendaQuantidade;
            i.Unitario = item.VL_UNITARIO;
            i.Desconto = item.VendaDesconto;
            i.Acrescimo = item.VendaAcrescimo;
            i.AliquotaValor = item.ALIQUOTA_VALOR;
            i.Arredondamento = item.TIPO_ARREDONDAMENTO;
            i.Producao = item.TIPO_PRODUCAO;
            // Needs the registration above to have run: it takes the stored product's ID and the
            // tax values as corrected there, so a blank class arrives as "000001" with its default
            // rates.
            i.DadosFiscais =
                F.CapturarFiscal(produto, i.Codigo, item.CCLASSTRIB, item.AliqIBSUF, item.AliqIBSMun, item.AliqCBS);
            itens << i;
        }
    }
    // Checked again because the products were read and written since the first check, and the sale
    // must open on a day that is still open and with no other sale in progress.
    VerificarAntesVenda();
    const Caixa::TEstadoDia dia = F.ConsultarDia();
    Vendas::TPedidoAberturaVenda pedido;
    pedido.ID = NovoGUID();
    pedido.Chave = pedido.ID;
    pedido.Terminal = dia.Terminal;
    pedido.Operador = F.ConsultarOperador();
    pedido.RegimeTributario = F.RegimeTributario();
    // The link that marks the sale as a REST one. RegistrarPagamentos, Fechar and Cancelar refuse
    // a sale whose link does not fit, and the startup recovery selects by it.
    pedido.Vinculos.Integracao = venda.IDVenda;
    pedido.Consumidor = ConsumidorIntegrado(venda);
    pedido.InformacoesAdicionais = MontarInformacoesAdicionais(venda.Rodape, venda);
    // Set only once the opening has returned. From here on, a failure makes
    // RegistrarNaThreadPrincipal end this sale.
    FIDVendaComercial = F.AbrirIntegrada(pedido, itens).ID;
    PontoFalha("rest.venda_aberta");
}

// Works from the stored sale and not from the request: its total, its consumer and its revision.
// The sale must still be in editing and belong to this terminal and order.
void TVendaService::RegistrarPagamentos(TVenda& venda, const QJsonArray& pagamentos) {
    const TDadosVenda dados = F.Recuperar(FIDVendaComercial);
    if (dados.Terminal != F.ConsultarTerminal() || dados.Vinculos.Integracao != venda.IDVenda ||
        dados.Estado != TEstadoVenda::evEmEdicao)
        FalharVenda("Venda fora do contexto de pagamento REST");
    // The parsed payments and the JSON array are walked with the same index, because card,
    // instalments and intermediary are read from the JSON. Arrays of different sizes would give
    // one payment the data of another.
    if (pagamentos.size() != static_cast<qsizetype>(venda.Pagamentos.size()))
        FalharVenda("Informe os pagamentos recebidos pelo integrador");
    const Currency total = Vendas::TVenda(dados).Total();
    const QList<TPagamentoIntegrado> plano =
        PlanejarPagamentosIntegrados(F.ConsultarCatalogo(), venda.Pagamentos, dados.Consumidor.IDCliente, total);
    const QString uf = F.ConsultarUF();
    QList<TPagamentoVenda> lista;
    // The whole list is built before anything is recorded, so one invalid payment leaves the sale
    // without any. Each payment receives a new ID.
    for (qsizetype i = 0; i < plano.size(); ++i)
        lista << MontarPagamentoIntegrado(FIDVendaComercial, NovoGUID(), uf, pagamentos.at(i).toObject(), plano[i]);
    Vendas::TPedidoPreparacaoPagamentos pedido;
    pedido.ID = FIDVendaComercial;
    pedido.Chave = FIDVendaComercial + QStringLiteral(":INTEGRACAO_PAGAR");
    pedido.RevisaoEsperada = dados.Revisao;
    pedido.Consumidor = dados.Consumidor;
    pedido.Desconto = dados.DescontoGlobal;
    pedido.Acrescimo = dados.AcrescimoGlobal;
    F.RegistrarPagamentos(pedido, lista);
    PontoFalha("rest.pagamentos_registrados");
    venda.ValorSubtotal = total;
}

void TVendaService::EncerrarAntesEnvio(const QString& venda, const QString& motivo, const QString& chave) {
    EncerrarVendaREST(F, venda, motivo, chave);
}

// Closes the sale from the connection thread and hands over only the short steps. Processing the
// NFC-e stays outside the hand-off, so the main thread does not wait for the authority. A sale in
// payment is accepted as well as a concluded one, since the flow concludes it first.
void TVendaService::Fechar(TVenda& venda) {
    const QString id = FIDVendaComercial;
    if (id.isEmpty()) throw EArgumentException(QStringLiteral("Venda integrada ausente"));
    TDadosVenda dados;
    FPassagem.Executar([&] { dados = F.Recuperar(id); });
    const bool estadoConclusao =
        dados.Estado == TEstadoVenda::evEmPagamento || dados.Estado == TEstadoVenda::evConcluida;
    int terminal = 0;
    FPassagem.Executar([&] { terminal = F.ConsultarTerminal(); });
    if (dados.Terminal != terminal || dados.Vinculos.Integracao != venda.IDVenda || !estadoConclusao)
        FalharVenda("Venda integrada fora do contexto de conclusao");
    TFluxoFechamentoIntegrado fluxo;
    fluxo.Concluir = [&] {
        // The same key as in RegistrarNaThreadPrincipal, so this is the same request repeated and
        // not a second conclusion.
        FPassagem.Executar([&] { F.ConcluirVenda(id, id + QStringLiteral(":INTEGRACAO_CONCLUIR")); });
    };
    fluxo.Processar = [&] {
        // Processes the sale's note; TVendaFiscalIntegrada::Cancelar passes true instead, when it
        // only wants the authority to be queried.
        Fiscal::TResultadoProcessamentoNFCe r = F.Processar(id, false);
        PontoFalha("rest.nfce_processada");
        return r;
    };
    fluxo.Entregar = [&](const QString& documento) {
        FPassagem.Executar([&] {
            // The answer is filled before the printing, so a stored note that fails the checks is
            // not printed. An error in either call makes the flow cancel the authorised note.
            F.PreencherDocumento(id, documento, venda);
            F.ImprimirNFCe(id);
        });
        PontoFalha("rest.nfce_entregue");
    };
    fluxo.CancelarAutorizada = [&](const QString& documento) { return F.CancelarAutorizada(id, documento); };
    fluxo.ReabrirAntesEnvio = [&](const QString& motivo) {
        FPassagem.Executar([&] { EncerrarAntesEnvio(id, motivo, NovoGUID()); });
    };
    FFechamento = ExecutarFechamentoIntegrado(id, fluxo);
    // Read again after the closing, whatever the outcome, so that totals and consumer are those
    // the sale ended with.
    FPassagem.Executar([&] { dados = F.Recuperar(id); });
    CopiarTotais(dados, venda);
    CopiarArmazenado(dados, venda);
}

// ---- cancellation ----

TVendaFiscalIntegrada::TVendaFiscalIntegrada(const TDependenciasVendaServiceHTTP& dependencias,
                                             TPassagemThreadPrincipal& passagem)
    : F(dependencias), FPassagem(passagem) {}

void TVendaFiscalIntegrada::ReabrirAntesEnvio(const QString& venda, const QString& motivo) {
    FPassagem.Executar([&] { EncerrarVendaREST(F, venda, motivo, NovoGUID()); });
}

// Voiding is optional and is skipped when no function was given. A text that is not empty says
// what is still pending and is raised, so the caller does not report the sale as fully ended.
void TVendaFiscalIntegrada::InutilizarNumero(const QString& venda) {
    if (!F.InutilizarNumero) return;
    const QString pendente = F.InutilizarNumero(venda);
    if (!pendente.isEmpty()) throw EInvalidOpException(pendente);
}

// The order matters: LerNumeroNaoRecebido accepts only a sale already cancelled, so the sale is
// ended before its number is voided.
void TVendaFiscalIntegrada::EncerrarSemEnvio(const QString& id) {
    ReabrirAntesEnvio(id, QStringLiteral("Pedido interrompido sem NFC-e na SEFAZ: encerrado antes do envio"));
    // A number the authority never received is voided, not left behind.
    InutilizarNumero(id);
}

// Chooses the way to cancel by how far the sale got. A cancelled one only has its number voided,
// an authorised note is cancelled with the authority, and a sale whose note was not sent is ended
// locally. A note sent without an answer is queried first. The call can be repeated after a stop,
// since each time it starts from the stored state.
void TVendaFiscalIntegrada::Cancelar(const QString& id) {
    TDadosVenda venda;
    int terminal = 0;
    FPassagem.Executar([&] {
        venda = F.Recuperar(id);
        terminal = F.ConsultarTerminal();
    });
    if (venda.Vinculos.Integracao.isEmpty() || venda.Terminal != terminal)
        throw EInvalidOpException(QStringLiteral("Venda fora do contexto REST"));
    // Cancelled already: only a number it left unvoided (a call stopped before) remains.
    if (venda.Estado == TEstadoVenda::evCancelada) return InutilizarNumero(id);
    if (venda.Estado == TEstadoVenda::evConcluida) {
        Fiscal::TDocumentoFiscal documento;
        FPassagem.Executar([&] { documento = F.DocumentoPrincipal(id); });
        if (documento.Estado == u"DESCONHECIDO" || documento.Estado == u"TRANSMITINDO") {
            // Sent without an answer: the authority says whether it was authorised.
            const Fiscal::TResultadoProcessamentoNFCe consulta = F.Processar(id, true);
            PontoFalha("rest.consulta_concluida");
            if (consulta.Situacao != Fiscal::pnAutorizada) {
                // Ended before sending only once the authority proved it absent: a
                // query that did not reach it leaves the order as it stands.
                std::optional<TEstadoPedidoIntegradoPersistido> estado;
                FPassagem.Executar([&] {
                    BancoDados::TConexao conexao = F.CriarConexao();
                    estado = LerEstadoPedidoPersistido(conexao, terminal, venda.Vinculos.Integracao);
                });
                if (!estado || !PedidoPersistidoSemEnvio(*estado))
                    throw EInvalidOpException(
                        QStringLiteral("Aguarde: a SEFAZ nao confirmou a situacao da NFC-e; solicite o cancelamento "
                                       "novamente. ") +
                        consulta.Mensagem.left(200));
                ReabrirAntesEnvio(id, consulta.Mensagem);
                // Proven never received: its number is voided, not left behind.
                InutilizarNumero(id);
                return;
            }
            // The query may have changed the document, so it is read again by the ID the query
            // returned before its state is tested below.
            FPassagem.Executar([&] { documento = F.LerDocumento(id, consulta.IDDocumento); });
        }
        // A note already cancelled takes this path too and does not fall through to the ending
        // before sending, which is only for notes the authority does not have.
        if (documento.Estado == u"AUTORIZADO" || documento.Estado == u"CANCELADO") {
            const QString pendente = F.CancelarAutorizada(id, documento.ID);
            if (!pendente.isEmpty()) throw EInvalidOpException(pendente);
            return;
        }
    }
    // Reached by a sale not yet concluded, and by a concluded one whose document is in none of the
    // states handled above, for example one only reserved.
    ReabrirAntesEnvio(id, QStringLiteral("Cancelamento solicitado pelo integrador"));
}

// An `ecf` of zero or less means this terminal, but the document number has no default: an omitted
// number must not select some other sale.
void TVendaService::CancelarCupomFiscal(int ecf, int ccf) {
    if (ecf <= 0) FPassagem.Executar([&] { ecf = F.ConsultarTerminal(); });
    if (ccf <= 0) throw EArgumentException(QStringLiteral("Informe o numero exato do documento a cancelar"));
    QList<BancoDados::TRegistro> linhas;
    {
        BancoDados::TConexao conexao = F.CriarConexao();
        BancoDados::TTransacao tx = conexao.IniciarTransacao();
        BancoDados::TResultado r =
            tx.Consultar(QStringLiteral("select DT_EMISSAO, CEGID_TICKET from TB_CUPOM where ECF = :E and CCF = :C"),
                         {{QStringLiteral("E"), ecf}, {QStringLiteral("C"), ccf}});
        // Two rows are enough to know that the number is ambiguous, so the reading stops there.
        while (r.Proximo() && linhas.size() < 2)
            linhas << r.Registro();
    }
    if (linhas.isEmpty())
        throw EInvalidOpException(QStringLiteral("Documento nao encontrado; nenhuma outra venda foi cancelada"));
    if (linhas.size() > 1)
        throw EInvalidOpException(QStringLiteral("Numero de documento ambiguo; selecione a venda no PDV"));
    const BancoDados::TRegistro& cupom = linhas.first();
    CancelarCupomLocalizado(ecf, cupom.Texto(QStringLiteral("CEGID_TICKET")),
                            cupom.DataHora(QStringLiteral("DT_EMISSAO")));
}

// Blanks are trimmed only to test for an empty number; the search uses the text as received, in
// line with ValidarPedidoExterno, which accepts no outer blanks. Only coupons of this terminal are
// searched.
void TVendaService::CancelarCupomFiscalId(const QString& idIntegracao) {
    if (idIntegracao.trimmed().isEmpty()) throw EArgumentException(QStringLiteral("Informe a identificacao da venda"));
    int terminal = 0;
    FPassagem.Executar([&] { terminal = F.ConsultarTerminal(); });
    QList<QDateTime> emissoes;
    // Longer than TB_CUPOM.CEGID_TICKET: no coupon can carry it.
    if (idIntegracao.size() <= 50) {
        BancoDados::TConexao conexao = F.CriarConexao();
        BancoDados::TTransacao tx = conexao.IniciarTransacao();
        BancoDados::TResultado r =
            tx.Consultar(QStringLiteral("select DT_EMISSAO from TB_CUPOM where ECF = :E and CEGID_TICKET = :P"),
                         {{QStringLiteral("E"), terminal}, {QStringLiteral("P"), idIntegracao}});
        while (r.Proximo() && emissoes.size() < 2)
            emissoes << r.DataHora(0);
    }
    if (emissoes.isEmpty())
        throw EInvalidOpException(QStringLiteral("Venda de integracao nao encontrada neste terminal"));
    if (emissoes.size() > 1)
        throw EInvalidOpException(QStringLiteral("Identificacao de integracao ambigua; selecione a venda no PDV"));
    CancelarCupomLocalizado(terminal, idIntegracao, emissoes.first());
}

// A coupon whose sale carries the integration link is cancelled through TVendaFiscalIntegrada. Any
// other coupon is a document of the checkout itself and is cancelled as such, after which its
// order number is released.
void TVendaService::CancelarCupomLocalizado(int terminal, const QString& pedido, const QDateTime& emissao) {
    QString venda;
    {
        BancoDados::TConexao conexao = F.CriarConexao();
        BancoDados::TTransacao tx = conexao.IniciarTransacao();
        BancoDados::TResultado r = tx.Consultar(
            QStringLiteral("select first 1 ID from TB_PDV_VENDA where LEGADO_ECF = :E and LEGADO_EMISSAO = :D "
                           "and DADOS_HISTORICOS containing '\"integracao\":'"),
            {{QStringLiteral("E"), terminal}, {QStringLiteral("D"), emissao}});
        if (r.Proximo()) venda = r.Texto(0);
    }
    if (!venda.isEmpty()) {
        TVendaFiscalIntegrada(F, FPassagem).Cancelar(venda);
        return;
    }
    FPassagem.Executar([&] {
        (void)F.CancelarDocumento(terminal, emissao,
                                  QStringLiteral("Cancelamento solicitado pela integracao de vendas"));
    });
    PontoFalha("rest.cupom_cancelado");
    // The checkout's document cancelled: its order may be sold again.
    if (pedido.isEmpty()) return;
    // The release is a separate unit of work after the cancellation. If it fails, the document
    // stays cancelled and only the order number remains taken.
    BancoDados::TConexao conexao = F.CriarConexao();
    Vendas::TUnidadeTrabalho unidade(conexao, nullptr);
    Vendas::LiberarTicketPedidoIntegrado(unidade, terminal, pedido, emissao);
    unidade.Confirmar();
    PontoFalha("rest.pedido_liberado");
}

namespace {

// An absent parameter is read as an empty text and fails like any text that is not a number. " 12
// " gives 12 and "12a" is refused, with the received text quoted in the message.
int InteiroDaRota(const TRequisicaoHTTP& requisicao, qsizetype i) {
    const QString texto = i < requisicao.Parametros.size() ? requisicao.Parametros.at(i) : QString();
    bool ok = false;
    const int valor = texto.trimmed().toInt(&ok);
    if (!ok) throw EArgumentException(QStringLiteral("'%1' is not a valid integer value").arg(texto));
    return valor;
}

TRespostaHTTP VendaCancelada() {
    return TRespostaHTTP::Json(200, QJsonObject{{QStringLiteral("message"), QStringLiteral("venda cancelada")}});
}

} // namespace

TRespostaHTTP CancelarVendaHTTP(const TDependenciasVendaServiceHTTP& dependencias, const TRequisicaoHTTP& requisicao,
                                TPassagemThreadPrincipal& passagem) {
    const int ecf = InteiroDaRota(requisicao, 0), ccf = InteiroDaRota(requisicao, 1);
    TVendaService(dependencias, passagem).CancelarCupomFiscal(ecf, ccf);
    return VendaCancelada();
}

TRespostaHTTP CancelarVendaIdHTTP(const TDependenciasVendaServiceHTTP& dependencias, const TRequisicaoHTTP& requisicao,
                                  TPassagemThreadPrincipal& passagem) {
    TVendaService(dependencias, passagem)
        .CancelarCupomFiscalId(requisicao.Parametros.isEmpty() ? QString() : requisicao.Parametros.first());
    return VendaCancelada();
}

// Answers errors of the body itself here, while errors of the sale leave as exceptions. On
// delivery `venda` holds the stored data, filled in by the recovery or the closing, and that is
// what goes back; any other outcome is answered with its status, state and message.
TRespostaHTTP RegistrarVendaHTTP(const TDependenciasVendaServiceHTTP& dependencias, const TRequisicaoHTTP& requisicao,
                                 TPassagemThreadPrincipal& passagem) {
    QJsonDocument documento;
    try {
        documento = LerCorpoJson(requisicao);
    } catch (const EJsonModelo& e) {
        // A wrong content type is told from malformed JSON only by the start of the message, so
        // that wording must stay in step with LerCorpoJson.
        return TRespostaHTTP::ErroMotor(e.Mensagem().startsWith(QLatin1String("Body ContentType")) ? 500 : 400,
                                        e.Mensagem());
    }
    if (!documento.isObject())
        return TRespostaHTTP::ErroMotor(
            500, QStringLiteral("Body is not a valid JSON Object - Expected object got %1")
                     .arg(documento.isArray() ? QStringLiteral("array") : QStringLiteral("value")));
    // Every text of the sale, the keys the models do not hold included (card, intermediary).
    const QJsonObject corpo = SemCaracteresControle(documento.object()).toObject();
    TVenda venda = TVenda::DeJson(corpo);
    const QJsonValue pagamentos = corpo.value(QStringLiteral("pagamentos"));
    TVendaService servico(dependencias, passagem);
    // The raw array goes along with the parsed sale because the payments need keys the model does
    // not hold. Both come from the same cleaned body. Something that is not an array is passed as
    // an empty one.
    servico.RegistrarVenda(venda, pagamentos.isArray() ? pagamentos.toArray() : QJsonArray());
    const TResultadoFechamentoIntegrado& r = servico.Fechamento();
    if (r.Desfecho == TDesfechoFechamentoIntegrado::fiEntregue) return TRespostaHTTP::Json(200, venda.ParaJson());
    return TRespostaHTTP::ResultadoFechamento(StatusDesfecho(r.Desfecho), r.Venda, r.Documento, r.Estado, r.Mensagem);
}

// Copies the authorised note into the answer only after every check passed, so a refusal leaves
// the NFC-e fields of `origem` as they were. A cancelled note is accepted too, provided its
// emission was normal.
void PreencherNFCeDaResposta(const Fiscal::TDocumentoFiscal& documento, TVenda& origem) {
    using namespace Fiscal;
    if ((documento.Estado != u"AUTORIZADO" && documento.Estado != u"CANCELADO") || documento.TipoEmissao != 1)
        throw EDocumentoFiscal(QStringLiteral("Resposta REST exige NFC-e autorizada em emissao normal"));
    // The stored XML must be this document, of this issuer and environment,
    // with the authorisation the store recorded.
    NFe::TNFe nota;
    TIdentificacaoDocumentoHistorico id;
    try {
        id = LerDocumentoHistorico(documento.XMLAutorizado, nota);
    } catch (const std::exception& e) {
        throw EDocumentoFiscal(QStringLiteral("XML persistido indisponivel para resposta: ") + MensagemExcecao(e));
    }
    if (id.Chave != documento.Chave || id.CNPJ != documento.CNPJ || id.Ambiente != documento.Ambiente ||
        id.Modelo != 65 || nota.Ide.nNF != documento.Numero || nota.Ide.serie != documento.Serie ||
        nota.Ide.tpEmis != NFe::teNormal)
        throw EDocumentoFiscal(QStringLiteral("Identidade do XML difere do documento persistido"));
    const NFe::TProcDFe& prot = nota.procNFe;
    const QString protocolo = prot.nProt.trimmed();
    const QDateTime momento = prot.dhRecbto;
    // The protocol inside the XML must agree with the one stored, refer to the same key and carry
    // status 100 or 150. The time must also be later than the zero date, which is valid as a date
    // but means nothing was recorded.
    if (protocolo.isEmpty() || protocolo != documento.Protocolo || prot.chDFe.trimmed() != documento.Chave ||
        (prot.cStat != 100 && prot.cStat != 150) || !momento.isValid() || momento <= DataHoraZero())
        throw EDocumentoFiscal(QStringLiteral("Protocolo autorizado ausente ou divergente na resposta"));
    origem.NFCe.Serie = documento.Serie;
    origem.NFCe.Numero = documento.Numero;
    origem.NFCe.Chave = documento.Chave;
    // The XML is encoded from its UTF-8 bytes, in Base64 lines of 76 characters.
    origem.NFCe.XML = XMLEmBase64(documento.XMLAutorizado.toUtf8(), TFormaBase64::Linhas76);
    origem.NFCe.Protocolo = protocolo;
    origem.NFCe.DtHrProtocolo = momento;
    origem.NFCe.CStat = prot.cStat;
    origem.NFCe.XMotivo = prot.xMotivo;
    origem.NFCe.Offline = false;
}

// Writes off the payments of a REST sale through `atualizar`, without contacting a payment
// provider, which is why a SiTef payment is refused. An approved payment passes through two steps,
// pending and then cancelled; one already pending gets only the second, and other states none. The
// keys are made from the payment's ID, so a repeat sends the same ones.
void CancelarPagamentosLocalmente(
    const TDadosVenda& venda,
    const std::function<void(const QString&, const TPagamentoVenda&, Vendas::TEstadoPagamento)>& atualizar) {
    using Vendas::TEstadoPagamento;
    if (venda.Vinculos.Integracao.isEmpty()) FalharVenda("Baixa local exclusiva para pagamentos do integrador");
    for (const TPagamentoVenda& p : venda.Pagamentos) {
        if (p.Meio == TMeioPagamentoVenda::mpSiTef)
            FalharVenda("Pagamento legado processado no PDV exige estorno SiTef");
        if (p.Estado == TEstadoPagamento::epAprovado)
            atualizar(QStringLiteral("REST_BAIXA:") + p.ID, p, TEstadoPagamento::epCancelamentoPendente);
        if (p.Estado == TEstadoPagamento::epAprovado || p.Estado == TEstadoPagamento::epCancelamentoPendente)
            atualizar(QStringLiteral("REST_BAIXADO:") + p.ID, p, TEstadoPagamento::epCancelado);
    }
}

namespace {

// The key is built from the sale's ID, so a recovery run again makes the same request, unlike the
// endings that take a new GUID each time. The operator is the one stored in the sale, so nobody
// has to be identified yet.
Vendas::TPedidoReaberturaVenda PedidoRecuperacaoREST(const TDadosVenda& v) {
    Vendas::TPedidoReaberturaVenda pedido;
    pedido.IDVenda = v.ID;
    pedido.Chave = v.ID + QStringLiteral(":REST_RECUPERAR");
    pedido.Operador = v.Operador;
    pedido.Motivo = QStringLiteral("Encerramento de venda REST interrompida antes da emissao");
    pedido.EncerrarREST = true;
    return pedido;
}

} // namespace

// Only the integration link is tested, so the caller must pass only sales that are to be ended. An
// error stops the loop, and the sales after it are not tried.
void RecuperarVendasRESTInterrompidas(const QList<TDadosVenda>& vendas,
                                      const std::function<void(const Vendas::TPedidoReaberturaVenda&)>& encerrar) {
    for (const TDadosVenda& v : vendas)
        if (!v.Vinculos.Integracao.isEmpty()) encerrar(PedidoRecuperacaoREST(v));
}

// Finds the number of a cancelled sale that the authority is proven not to have, with the data
// that identifies it. The sale must have a single document, of normal emission, without protocol
// or authorised XML. The proof is the one LerEstadoPedidoPersistido uses: a finished query with
// status 217 and no other attempt started at or after it. Anything else returns nothing.
std::optional<TNumeroNaoRecebido> LerNumeroNaoRecebido(BancoDados::TConexao& conexao, const QString& venda) {
    BancoDados::TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    BancoDados::TResultado r = tx.Consultar(
        QStringLiteral(
            "select D.ID, D.CHAVE, D.CNPJ, D.AMBIENTE, D.SERIE, D.NUMERO, extract(year from D.EMISSAO), V.TERMINAL, "
            "V.ID_OPERADOR from TB_PDV_VENDA V join TB_PDV_FISCAL_PENDENCIA P on P.ID_VENDA = V.ID join "
            "TB_PDV_FISCAL_DOCUMENTO D on D.ID_PENDENCIA = P.ID where V.ID = :V and V.ESTADO = 'CANCELADA' and "
            "D.ESTADO = 'DESCONHECIDO' and D.TP_EMISSAO = 1 and D.ID_ORIGINAL is null and coalesce(D.PROTOCOLO, '') "
            "= '' and D.XML_AUTORIZADO is null and not exists (select 1 from TB_PDV_FISCAL_DOCUMENTO O where "
            "O.ID_PENDENCIA = P.ID and O.ID <> D.ID) and exists (select 1 from TB_PDV_FISCAL_TENTATIVA T where "
            "T.ID_DOCUMENTO = D.ID and T.ACAO = 'CONSULTAR' and T.RESULTADO = 'NAO_LOCALIZADO' and T.CSTAT = 217 "
            "and T.CONCLUIDA_EM is not null and not exists (select 1 from TB_PDV_FISCAL_TENTATIVA L where "
            "L.ID_DOCUMENTO = D.ID and L.ID <> T.ID and L.INICIADA_EM >= T.INICIADA_EM))"),
        {{QStringLiteral("V"), venda}});
    if (!r.Proximo()) return std::nullopt;
    TNumeroNaoRecebido n;
    n.Documento = r.Texto(0);
    n.Chave = r.Texto(1);
    n.CNPJ = r.Texto(2);
    n.Ambiente = r.Inteiro(3);
    n.Serie = r.Inteiro(4);
    n.Numero = r.Inteiro(5);
    n.Ano = r.Inteiro(6);
    n.Terminal = r.Inteiro(7);
    n.Operador = r.Inteiro(8);
    return n;
}

// Any document counts, whatever its state, so a number that was only reserved already gives true.
bool PossuiDocumentoFiscal(BancoDados::TConexao& conexao, const QString& venda) {
    BancoDados::TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    BancoDados::TResultado r =
        tx.Consultar(QStringLiteral("select first 1 1 from TB_PDV_FISCAL_DOCUMENTO D join TB_PDV_FISCAL_PENDENCIA P on "
                                    "P.ID = D.ID_PENDENCIA where P.ID_VENDA = :V"),
                     {{QStringLiteral("V"), venda}});
    return r.Proximo();
}

// Lists, oldest first, the concluded REST sales that may be ended because nothing was sent. A sale
// with a document also appears if that document is only reserved or prepared, of normal emission
// and replaces no other. One recorded attempt of any kind excludes the sale.
QStringList VendasRESTSemDocumento(BancoDados::TConexao& conexao, int terminal) {
    BancoDados::TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    BancoDados::TResultado r = tx.Consultar(
        QStringLiteral("select V.ID from TB_PDV_VENDA V join TB_PDV_FISCAL_PENDENCIA P on P.ID_VENDA = V.ID "
                       "where V.TERMINAL = :T and V.ESTADO = 'CONCLUIDA' and V.DADOS_HISTORICOS containing "
                       "'\"integracao\":' and P.ESTADO in ('PENDENTE', 'AGUARDANDO', 'PROCESSANDO') and "
                       "not exists (select 1 from TB_PDV_FISCAL_TENTATIVA T join TB_PDV_FISCAL_DOCUMENTO D on "
                       "D.ID = T.ID_DOCUMENTO where D.ID_PENDENCIA = P.ID) and not exists (select 1 from "
                       "TB_PDV_FISCAL_DOCUMENTO D where D.ID_PENDENCIA = P.ID and (D.ESTADO not in ('RESERVADO', "
                       "'PREPARADO') or D.TP_EMISSAO <> 1 or D.ID_ORIGINAL is not null)) order by V.CRIADA_EM, V.ID"),
        {{QStringLiteral("T"), terminal}});
    QStringList vendas;
    while (r.Proximo())
        vendas << r.Texto(0);
    return vendas;
}

// Returns how many sales were ended. Each failure is logged and the loop goes on, so with three
// sales and an error in the second the result is 2.
int EncerrarVendasRESTSemDocumento(const QList<TDadosVenda>& vendas,
                                   const std::function<void(const Vendas::TPedidoReaberturaVenda&)>& encerrar) {
    int encerradas = 0;
    for (const TDadosVenda& v : vendas) {
        // Tested again on the sale itself, so one that is not concluded or has no integration link
        // is passed over even when it is in the list.
        if (v.Vinculos.Integracao.isEmpty() || v.Estado != TEstadoVenda::evConcluida) continue;
        try {
            encerrar(PedidoRecuperacaoREST(v));
            ++encerradas;
            LogErro(QStringLiteral("Venda REST ") + v.ID + QStringLiteral(" (pedido ") + v.Vinculos.Integracao +
                    QStringLiteral(") concluida sem documento fiscal: encerrada na partida"));
        } catch (const std::exception& e) {
            LogErro(QStringLiteral("Venda REST ") + v.ID + QStringLiteral(" (pedido ") + v.Vinculos.Integracao +
                    QStringLiteral(") concluida sem documento fiscal nao encerrada na partida: ") + MensagemExcecao(e) +
                    QStringLiteral(". Encerre pela rota de cancelamento."));
        }
    }
    return encerradas;
}

} // namespace Kestro::PDV::IntegracaoWS
